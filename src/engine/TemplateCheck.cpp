/*
 * Checks a login template's bytes before the lock uses it, returning the first problem it meets as
 * an error. The order is: UTF-16 or zero bytes, then placeholders the lock fills itself, then page
 * marks hidden inside comments or raw-text elements, then a missing form "htform" or its fields.
 * hiddenStretches marks comments and raw-text spans on a lowercased copy. visibleTags reads the
 * tags outside those spans, and formHasField scans the tags after the form. CheckLoginTemplateFile
 * reads the file and puts the template-missing message ahead of any failure.
 */
#include "engine/TemplateCheck.h"

#include "base/FileIo.h"
#include "engine/LoginScript.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>

namespace selvane {

namespace {

// Stretches of the template a browser does not read as tags: comments, and the
// text of elements whose content is raw text.
struct Stretch {
    // Half-open: begin is the '<' and end is one past the last hidden byte, as isHidden compares.
    qsizetype begin;
    qsizetype end;
};

// Browsers read the content of these elements as text up to the matching close tag, so any
// tag-like text inside is not a tag.
constexpr const char* kRawTextElements[] = {"script", "style", "textarea", "title", "xmp"};

// Keeps a prefix from matching a longer name: for "<styles>" the byte after "style" is 's', so it
// is not a style element.
bool isNameEnd(const QByteArray& lower, qsizetype at) {
    if (at >= lower.size()) return true;
    const char c = lower[at];
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// For "<script>a<b</script>x", the stretch runs from 0 to 20, one past the '>' of "</script>", so
// the '<' of "<b" is hidden and the "x" at 20 is visible. A comment without "-->", or a raw
// element without its close tag, hides everything to the end.
QList<Stretch> hiddenStretches(const QByteArray& lower) {
    QList<Stretch> hidden;
    const qsizetype size = lower.size();
    qsizetype i = 0;
    while (i < size) {
        if (lower[i] != '<') {
            ++i;
            continue;
        }
        if (lower.mid(i, 4) == "<!--") {
            const qsizetype close = lower.indexOf("-->", i + 4);
            const qsizetype end = close < 0 ? size : close + 3;
            hidden.append({i, end});
            i = end;
            continue;
        }
        bool raw = false;
        for (const char* element : kRawTextElements) {
            const QByteArray name(element);
            // Only opening tags match, since for "</script" the byte after '<' is '/'.
            if (lower.mid(i + 1, name.size()) != name || !isNameEnd(lower, i + 1 + name.size())) continue;
            const qsizetype close = lower.indexOf(QByteArray("</" + name), i + 1 + name.size());
            qsizetype end = size;
            if (close >= 0) {
                const qsizetype greater = lower.indexOf('>', close);
                end = greater < 0 ? size : greater + 1;
            }
            hidden.append({i, end});
            i = end;
            raw = true;
            break;
        }
        // An ordinary '<' advances one byte, so the scan carries on inside and after that tag.
        if (!raw) ++i;
    }
    return hidden;
}

bool isHidden(const QList<Stretch>& hidden, qsizetype at) {
    return std::any_of(hidden.begin(), hidden.end(),
                       [at](const Stretch& s) { return at >= s.begin && at < s.end; });
}

// A tag as a browser reads it: its lowercased name, whether it closes an
// element, and its attributes (lowercased names, values without quotes; the
// first of a repeated name counts).
struct Tag {
    qsizetype position = 0;
    QByteArray name;
    bool closing = false;
    QHash<QByteArray, QByteArray> attributes;
};

// Names come from `lower`, but values are cut from `text` so they keep their case. A '<' followed
// by no letter or digit, as in "<!doctype" or "< ", yields no tag.
QList<Tag> visibleTags(const QByteArray& text, const QByteArray& lower, const QList<Stretch>& hidden) {
    QList<Tag> tags;
    const qsizetype size = text.size();
    for (qsizetype i = lower.indexOf('<'); i >= 0 && i < size; i = lower.indexOf('<', i + 1)) {
        if (isHidden(hidden, i)) continue;
        Tag tag;
        tag.position = i;
        qsizetype at = i + 1;
        if (at < size && lower[at] == '/') {
            tag.closing = true;
            ++at;
        }
        const qsizetype nameStart = at;
        while (at < size && ((lower[at] >= 'a' && lower[at] <= 'z') || (lower[at] >= '0' && lower[at] <= '9'))) ++at;
        if (at == nameStart) continue;
        tag.name = lower.mid(nameStart, at - nameStart);
        // A '>' inside a quoted value does not end the tag, because the quoted value is skipped
        // whole.
        while (at < size && lower[at] != '>') {
            if (isSpace(lower[at]) || lower[at] == '/') {
                ++at;
                continue;
            }
            const qsizetype keyStart = at;
            while (at < size && !isSpace(lower[at]) && lower[at] != '=' && lower[at] != '>' && lower[at] != '/') ++at;
            const QByteArray key = lower.mid(keyStart, at - keyStart);
            while (at < size && isSpace(lower[at])) ++at;
            QByteArray value;
            if (at < size && lower[at] == '=') {
                ++at;
                while (at < size && isSpace(lower[at])) ++at;
                if (at < size && (text[at] == '"' || text[at] == '\'')) {
                    const char quote = text[at];
                    const qsizetype close = text.indexOf(quote, at + 1);
                    // An unclosed quote takes the rest of the text as the value and ends the tag
                    // there.
                    const qsizetype valueEnd = close < 0 ? size : close;
                    value = text.mid(at + 1, valueEnd - at - 1);
                    at = close < 0 ? size : close + 1;
                } else {
                    const qsizetype valueStart = at;
                    while (at < size && !isSpace(lower[at]) && lower[at] != '>') ++at;
                    value = text.mid(valueStart, at - valueStart);
                }
            }
            // An attribute without '=' is stored with an empty value.
            if (!key.isEmpty() && !tag.attributes.contains(key)) tag.attributes.insert(key, value);
        }
        tags.append(tag);
        // Moves the search past the tag, so a '<' inside an attribute value is not read as a new
        // tag. It uses at - 1 because the loop searches from i + 1.
        i = std::max(i, at - 1);
    }
    return tags;
}

// Forms and their fields are reached by name or id in the login script.
bool isNamed(const Tag& tag, const QByteArray& name) {
    return tag.attributes.value("name") == name || tag.attributes.value("id") == name;
}

// A field belongs to the form only if it comes before the next form tag, opening or closing, since
// only the name is compared.
bool formHasField(const QList<Tag>& tags, qsizetype form, const QByteArray& field) {
    for (qsizetype t = form + 1; t < tags.size(); ++t) {
        const Tag& tag = tags[t];
        if (tag.name == "form") return false;
        if (!tag.closing && (tag.name == "input" || tag.name == "select" || tag.name == "textarea") &&
            isNamed(tag, field)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Result<void> CheckLoginTemplateText(const QByteArray& text, LockMode mode) {
    // These are the two UTF-16 byte order marks; any zero byte is rejected as well.
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF") || text.contains('\0')) {
        return Error{QStringLiteral("it is UTF-16 text or holds zero bytes; save it as 8-bit or "
                                    "UTF-8 text.")};
    }
    for (const char* placeholder : {kDocumentClosePlaceholder, kRefreshPagePlaceholder}) {
        if (text.contains(placeholder)) {
            return Error{QStringLiteral("it holds %1, a placeholder the lock fills in its own "
                                        "script.")
                             .arg(QLatin1String(placeholder))};
        }
    }

    const QByteArray lower = text.toLower();
    const QList<Stretch> hidden = hiddenStretches(lower);
    // Only the first occurrence of each mark is checked, and a mark that is absent passes. "<body"
    // has no '>' so that a body tag with attributes still matches.
    for (const char* mark : {"<html>", "<head>", "</head>", "<body", "</body>", "</html>"}) {
        const qsizetype at = lower.indexOf(mark);
        if (at >= 0 && isHidden(hidden, at)) {
            return Error{QStringLiteral("its first %1 lies inside a comment or script, where the "
                                        "lock would put its own code.")
                             .arg(QLatin1String(mark))};
        }
    }

    const QList<Tag> tags = visibleTags(text, lower, hidden);
    // The first opening form tag named or with id "htform" is used; later ones are not looked at.
    qsizetype form = -1;
    for (qsizetype t = 0; t < tags.size(); ++t) {
        if (!tags[t].closing && tags[t].name == "form" && isNamed(tags[t], "htform")) {
            form = t;
            break;
        }
    }
    if (form < 0) {
        return Error{QStringLiteral("it has no form \"htform\" outside comments and scripts.")};
    }
    if (!formHasField(tags, form, "qvpwd")) {
        return Error{QStringLiteral("its form \"htform\" has no password field \"qvpwd\".")};
    }
    // A user name field is required only in MultiUser mode.
    if (mode == LockMode::MultiUser && !formHasField(tags, form, "qvusr")) {
        return Error{QStringLiteral("its form \"htform\" has no user name field \"qvusr\", which "
                                    "the user list mode needs.")};
    }
    return {};
}

// Puts a blank line between the message and the path, with separators in the platform's form.
QString TemplateMissingMessage(const QString& path) {
    const QString missing = QString::fromLatin1(kTemplateMissingMessage);
    if (path.isEmpty()) return missing;
    return missing + QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(path);
}

// An empty path gives the bare message, a path that is not a file adds the path, and a read
// failure adds the read error. A failed check adds the path as given, not in native form, and the
// reason.
Result<void> CheckLoginTemplateFile(const QString& path, LockMode mode) {
    const QString missing = QString::fromLatin1(kTemplateMissingMessage);
    if (path.isEmpty()) return Error{missing};
    if (!QFileInfo(path).isFile()) return Error{TemplateMissingMessage(path)};
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes) return Error{missing + QStringLiteral("\r\n\r\n") + bytes.errorMessage()};
    const Result<void> checked = CheckLoginTemplateText(*bytes, mode);
    if (!checked) {
        return Error{missing + QStringLiteral("\r\n\r\nThe login template ") + path +
                     QStringLiteral(" cannot be used: ") + checked.errorMessage()};
    }
    return {};
}

}  // namespace selvane

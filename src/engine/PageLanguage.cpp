/*
 * Reads and sets the lang attribute of a page's first <html> tag by scanning the raw bytes, with
 * no HTML parser. htmlTagName finds where that tag's name starts. langAttribute walks the tag's
 * attributes from just after the four letters of the name and returns the spans of the first lang
 * attribute. PageLanguage and WithPageLanguage both build on those spans. Tag and attribute names
 * are matched ignoring ASCII case only.
 */
#include "engine/PageLanguage.h"

#include <optional>

namespace selvane {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Accepts 1 to 35 characters, the first a letter and the rest letters, digits or hyphens: "en-GB"
// passes, while "1en" and "en_GB" do not.
bool isLanguageTag(QByteArrayView value) {
    if (value.isEmpty() || value.size() > 35 || !isLetter(value.front()))
        return false;
    for (const char c : value) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

// Where the name "html" of the first <html> tag begins.
std::optional<qsizetype> htmlTagName(QByteArrayView text) {
    static constexpr char kName[] = "html";
    // The loop needs the five characters after '<' to exist, so text ending in "<html" with
    // nothing after it finds no tag; in "<html>" the '<' at 0 passes since 0 + 5 < 6.
    for (qsizetype i = text.indexOf('<'); i >= 0 && i + 5 < text.size();
         i = text.indexOf('<', i + 1)) {
        qsizetype k = 0;
        while (k < 4 && asciiLower(text[i + 1 + k]) == kName[k])
            ++k;
        if (k < 4)
            continue;
        // The name must end here, so "<htmlx>" and "<html-x>" are passed over while "<HTML
        // lang=en>" matches.
        const char after = text[i + 5];
        if (isSpace(after) || after == '>' || after == '/')
            return i + 1;
    }
    return std::nullopt;
}

// The lang attribute of a tag: where its name begins, and its value's span
// (empty, at the attribute's end, when it has no value).
struct LangAttribute {
    qsizetype nameBegin = 0;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
    bool hasValue = false;
};

// Reads the attributes of the tag whose name ends at `from` up to its ">".
std::optional<LangAttribute> langAttribute(QByteArrayView text, qsizetype from) {
    qsizetype i = from;
    const qsizetype size = text.size();
    while (i < size) {
        // Slashes between attributes are skipped like spaces; reaching '>' or the end without a
        // lang attribute gives nothing.
        while (i < size && (isSpace(text[i]) || text[i] == '/'))
            ++i;
        if (i >= size || text[i] == '>')
            return std::nullopt;
        const qsizetype nameBegin = i;
        while (i < size && !isSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/')
            ++i;
        const qsizetype nameEnd = i;
        while (i < size && isSpace(text[i]))
            ++i;
        // An attribute without '=' keeps an empty value span at its name's end, which
        // WithPageLanguage uses as the place to add a value.
        LangAttribute attribute{nameBegin, nameEnd, nameEnd, false};
        if (i < size && text[i] == '=') {
            ++i;
            while (i < size && isSpace(text[i]))
                ++i;
            attribute.hasValue = true;
            if (i < size && (text[i] == '"' || text[i] == '\'')) {
                const char quote = text[i];
                const qsizetype close = text.indexOf(quote, i + 1);
                attribute.valueBegin = i + 1;
                // A quote that is never closed makes the value run to the end of the text.
                attribute.valueEnd = close < 0 ? size : close;
                i = close < 0 ? size : close + 1;
            } else {
                attribute.valueBegin = i;
                // An unquoted value ends only at a space or '>', so a '/' stays part of it.
                while (i < size && !isSpace(text[i]) && text[i] != '>')
                    ++i;
                attribute.valueEnd = i;
            }
        }
        const QByteArrayView name = text.sliced(nameBegin, nameEnd - nameBegin);
        if (name.size() == 4 && asciiLower(name[0]) == 'l' && asciiLower(name[1]) == 'a' &&
            asciiLower(name[2]) == 'n' && asciiLower(name[3]) == 'g') {
            return attribute;
        }
    }
    return std::nullopt;
}

}  // namespace

QByteArray PageLanguage(QByteArrayView page) {
    const std::optional<qsizetype> name = htmlTagName(page);
    if (!name)
        return {};
    const std::optional<LangAttribute> lang = langAttribute(page, *name + 4);
    if (!lang || !lang->hasValue)
        return {};
    // Surrounding spaces are trimmed before the check, so lang=" en " gives "en".
    const QByteArrayView value =
        page.sliced(lang->valueBegin, lang->valueEnd - lang->valueBegin).trimmed();
    return isLanguageTag(value) ? value.toByteArray() : QByteArray();
}

QByteArray WithPageLanguage(const QByteArray& text, const QByteArray& language) {
    if (language.isEmpty())
        return text;
    const std::optional<qsizetype> name = htmlTagName(text);
    if (!name)
        return text;
    QByteArray out = text;
    const std::optional<LangAttribute> lang = langAttribute(text, *name + 4);
    // With no lang attribute, ` lang="x"` goes right after the name, so "<html>" with "en" becomes
    // "<html lang="en">".
    if (!lang) {
        out.insert(*name + 4, QByteArray(" lang=\"").append(language).append('"'));
    } else if (lang->hasValue) {
        // Only the span inside any quotes is replaced, so existing quotes stay; the language is
        // written as given, without the tag check PageLanguage makes.
        out.replace(lang->valueBegin, lang->valueEnd - lang->valueBegin, language);
    } else {
        // A bare lang gets its value at its name's end: "<html lang>" becomes "<html lang="en">".
        out.insert(lang->valueEnd, QByteArray("=\"").append(language).append('"'));
    }
    return out;
}

}  // namespace selvane

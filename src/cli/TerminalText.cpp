/*
 * Turns names and messages into text that a terminal shows without acting on it: C0 and C1 control
 * codes and the bidirectional embedding, override and isolate marks become visible escapes. A list
 * of noted names lasts for the whole process and lets terminalText escape a whole name, line feeds
 * included, while keeping the message's own line breaks. noteTerminalNames must therefore run
 * before messages holding those names are shown.
 */
#include "cli/TerminalText.h"

#include <algorithm>

namespace selvane::cli {

namespace {

bool needsEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool hasEscapes(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return needsEscape(c.unicode()); });
}

QString escaped(const QString& text, bool keepLineFeeds) {
    if (!hasEscapes(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!needsEscape(code) || (keepLineFeeds && code == u'\n')) {
            shown += c;
        } else if (code == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (code == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (code == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (code < 0x100) {
            shown +=
                QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, u'0');
        } else {
            shown +=
                QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0');
        }
    }
    return shown;
}

QStringList& notedNames() {
    // Names are only added to this list, never removed.
    static QStringList names;
    return names;
}

}  // namespace

QString terminalName(const QString& name) {
    return escaped(name, false);
}

void noteTerminalNames(const QStringList& names) {
    QStringList& noted = notedNames();
    for (const QString& name : names) {
        if (hasEscapes(name) && !noted.contains(name))
            noted.append(name);
    }
    // The longest first, so that a name inside another is not replaced
    // within it.
    std::sort(noted.begin(), noted.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString terminalText(const QString& text) {
    if (!hasEscapes(text))
        return text;
    QString shown = text;
    for (const QString& name : notedNames())
        shown.replace(name, terminalName(name));
    // This runs after the names are replaced, so a CR LF inside a noted name has already become
    // the visible text \r\n, and only the message's own breaks are joined.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return escaped(shown, true);
}

}  // namespace selvane::cli

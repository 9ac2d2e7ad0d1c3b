/*
 * Finds where a guard block goes into a PHP or ASP server page and builds the protected page. For
 * PHP, PhpScanner reads the whole page once, telling code from inline HTML to learn whether the
 * page ends in code, and refuses a bare short tag or a string, comment, heredoc or nowdoc running
 * to the end; LeadingStatementsEnd then finds the declare and namespace statements that must stay
 * first. For ASP only leading <%@ ... %> directives stay in front. ComposeServerPage joins the
 * kept prefix, guard, remaining page, any close tag, page script, CR LF and kPageComment.
 */
#include "server/GuardPlacement.h"

#include "engine/Backup.h"

namespace selvane {

namespace {

// The six bytes C's isspace accepts in the C locale; bytes from 0x80 up are never blanks here.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// PHP's identifiers take every byte from 0x80 up, so UTF-8 names are one word.
bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

// Only the text is lowered, so word must be given in lower case; a word that would run past the
// end gives false.
bool StartsWithNoCase(const QByteArray& text, qsizetype at, const char* word) {
    const QByteArray w(word);
    return at + w.size() <= text.size() && text.mid(at, w.size()).toLower() == w;
}

qsizetype LineOf(const QByteArray& text, qsizetype at) {
    return text.left(at).count('\n') + 1;
}

// Walks a PHP page as PHP's own scanner does, as far as telling code from
// inline HTML needs: open and close tags, strings with their interpolations,
// comments, heredoc and nowdoc.
class PhpScanner {
public:
    // The scanner keeps a reference to the page, which must outlive it; m_pos is the one cursor
    // every skip method moves forward.
    explicit PhpScanner(const QByteArray& text) : m_text(text) {}

    // Html: the page ends outside PHP; Code: it ends in code with no close tag; Halted:
    // __halt_compiler stopped the scan and the rest is not read.
    enum class End { Html, Code, Halted };

    // Alternates between inline HTML and code blocks; each close tag sends the loop back to look
    // for the next open tag, and any error ends the scan at once.
    Result<End> scanPage() {
        while (true) {
            const Result<bool> opened = skipInlineHtml();
            if (!opened) return opened.error();
            if (!*opened) return End::Html;
            const Result<Stop> stop = scanCode(false);
            if (!stop) return stop.error();
            if (*stop == Stop::TextEnd) return End::Code;
            if (*stop == Stop::Halt) return End::Halted;
        }
    }

private:
    enum class Stop { TextEnd, CloseTag, CloseBrace, Halt };

    // Reads past the end as a NUL byte, so lookahead such as at(m_pos + 2) needs no bounds test.
    char at(qsizetype i) const { return i < m_text.size() ? m_text.at(i) : '\0'; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Moves past inline HTML to just behind the next open tag; false when the
    // page ends first.
    Result<bool> skipInlineHtml() {
        while (true) {
            const qsizetype tag = m_text.indexOf("<?", m_pos);
            if (tag < 0) {
                m_pos = m_text.size();
                return false;
            }
            const qsizetype after = tag + 2;
            // "<?=" is the echo tag and opens code right after the '='.
            if (at(after) == '=') {
                m_pos = after + 1;
                return true;
            }
            // "<?php" counts only before a blank or the page end, so "<?phpx" falls through to the
            // checks below.
            if (StartsWithNoCase(m_text, after, "php") && (after + 3 == m_text.size() || IsSpace(at(after + 3)))) {
                m_pos = after + 3;
                return true;
            }
            // A bare "<?" before a blank is refused rather than guessed; other bytes after "<?"
            // leave it as page text.
            if (after == m_text.size() || IsSpace(at(after))) {
                return Error{QStringLiteral("Line %1 opens PHP code with the short tag \"<?\"; whether the server "
                                            "takes that for PHP depends on its settings. Please write \"<?php\" "
                                            "there.")
                                 .arg(LineOf(m_text, tag))};
            }
            m_pos = after;  // "<?xml" and the like are page text
        }
    }

    // Builds the refusal for a construct that reaches the page end; start is its first byte,
    // turned into a line from 1.
    Error unclosed(const char* what, qsizetype start) const {
        return Error{QStringLiteral("The %1 that starts on line %2 is not closed, so it cannot be told where the "
                                    "page's PHP code ends.")
                         .arg(QLatin1String(what))
                         .arg(LineOf(m_text, start))};
    }

    // PHP code from m_pos. Inside an interpolation ("{$...}" in a string) it ends
    // at the brace that closes it.
    Result<Stop> scanCode(bool interpolation) {
        // depth counts braces opened inside this code, so in "{$o->f(function(){})}" the inner
        // pair goes 1 and back to 0 and only the last brace returns CloseBrace.
        int depth = 0;
        while (!atEnd()) {
            const char c = m_text.at(m_pos);
            const char next = at(m_pos + 1);
            // Tested before strings and braces, so a close tag ends code even inside an
            // interpolation, where skipInterpolation then reports an unclosed string.
            if (c == '?' && next == '>') {
                m_pos += 2;
                return Stop::CloseTag;
            }
            if (c == '\'') {
                if (const Result<void> r = skipSingleQuoted(); !r) return r.error();
            } else if (c == '"' || c == '`') {
                if (const Result<void> r = skipInterpolated(c); !r) return r.error();
            } else if ((c == '#' && next != '[') || (c == '/' && next == '/')) {
                skipLineComment();
            } else if (c == '/' && next == '*') {
                const qsizetype close = m_text.indexOf("*/", m_pos + 2);
                if (close < 0) return unclosed("comment", m_pos);
                m_pos = close + 2;
            } else if (c == '<' && next == '<' && at(m_pos + 2) == '<') {
                if (const Result<void> r = skipHeredoc(); !r) return r.error();
            } else if (c == '{') {
                ++depth;
                ++m_pos;
            } else if (c == '}') {
                ++m_pos;
                if (interpolation && depth == 0) return Stop::CloseBrace;
                --depth;
            } else if (c == '$' || IsIdentifierStart(c)) {
                const qsizetype start = m_pos;
                ++m_pos;
                while (!atEnd() && IsIdentifierChar(m_text.at(m_pos))) ++m_pos;
                // After __halt_compiler() the rest of the file is data, not code.
                if (c != '$' && m_text.mid(start, m_pos - start).toLower() == "__halt_compiler") return Stop::Halt;
            } else {
                ++m_pos;
            }
        }
        return Stop::TextEnd;
    }

    // A line comment ends at the line end or just before a close tag.
    void skipLineComment() {
        // The line end and the "?>" are left unread, so scanCode still sees the close tag and ends
        // the block.
        while (!atEnd()) {
            const char c = m_text.at(m_pos);
            if (c == '\n' || c == '\r' || (c == '?' && at(m_pos + 1) == '>')) return;
            ++m_pos;
        }
    }

    Result<void> skipSingleQuoted() {
        const qsizetype start = m_pos++;
        while (!atEnd()) {
            const char c = m_text.at(m_pos);
            // A backslash skips the next byte, so \' does not end the string; stepping one past
            // the end still counts as atEnd.
            if (c == '\\') {
                m_pos += 2;
            } else if (c == '\'') {
                ++m_pos;
                return {};
            } else {
                ++m_pos;
            }
        }
        return unclosed("string", start);
    }

    // "{$" and "${" open code that runs up to its closing brace.
    Result<bool> skipInterpolation() {
        // Returns false without moving when m_pos is not at an interpolation; the caller then
        // advances one byte itself.
        const char c = m_text.at(m_pos);
        if (!((c == '{' && at(m_pos + 1) == '$') || (c == '$' && at(m_pos + 1) == '{'))) return false;
        const qsizetype start = m_pos;
        // For "{$" only the brace is skipped so the variable is scanned as code; for "${" both
        // bytes go, and in both cases depth starts at 0 for the matching brace.
        m_pos += c == '{' ? 1 : 2;
        const Result<Stop> stop = scanCode(true);
        if (!stop) return stop.error();
        // Reaching a close tag or the page end before the closing brace counts as an unclosed
        // string, reported from the interpolation's start.
        if (*stop != Stop::CloseBrace) return unclosed("string", start);
        return true;
    }

    // Serves double quotes and backticks alike, both interpolating; quote is the byte that ends
    // the string.
    Result<void> skipInterpolated(char quote) {
        const qsizetype start = m_pos++;
        while (!atEnd()) {
            const char c = m_text.at(m_pos);
            if (c == '\\') {
                m_pos += 2;
                continue;
            }
            if (c == quote) {
                ++m_pos;
                return {};
            }
            const Result<bool> interpolated = skipInterpolation();
            if (!interpolated) return interpolated.error();
            if (!*interpolated) ++m_pos;
        }
        return unclosed("string", start);
    }

    // "<<<ID", "<<<\"ID\"" (heredoc) or "<<<'ID'" (nowdoc) and a line end; the
    // text ends at the first line that holds, after blanks, ID not followed by
    // a letter, digit or underscore.
    Result<void> skipHeredoc() {
        const qsizetype start = m_pos;
        qsizetype i = m_pos + 3;
        while (at(i) == ' ' || at(i) == '\t') ++i;
        const char quote = at(i) == '"' || at(i) == '\'' ? at(i) : '\0';
        if (quote != '\0') ++i;
        const qsizetype nameStart = i;
        // Whenever the header does not fit, m_pos moves just past "<<<" and the rest is scanned as
        // ordinary code.
        if (!IsIdentifierStart(at(i))) {
            m_pos += 3;
            return {};
        }
        while (IsIdentifierChar(at(i))) ++i;
        const QByteArray name = m_text.mid(nameStart, i - nameStart);
        // at(i++) steps past the byte whether or not it is the closing quote; on a mismatch the
        // header is dropped anyway.
        if (quote != '\0' && at(i++) != quote) {
            m_pos += 3;
            return {};
        }
        // LF or CR LF must follow the header; a lone CR does not open a heredoc.
        if (at(i) == '\r') ++i;
        if (at(i) != '\n') {
            m_pos += 3;
            return {};
        }
        m_pos = i + 1;
        bool lineStart = true;
        while (!atEnd()) {
            if (lineStart) {
                qsizetype j = m_pos;
                while (at(j) == ' ' || at(j) == '\t') ++j;
                // With name EOT, a line "  EOT;" closes and m_pos stops behind the name, so the
                // ';' is scanned as code; "EOTX" does not close.
                if (m_text.mid(j, name.size()) == name && !IsIdentifierChar(at(j + name.size()))) {
                    m_pos = j + name.size();
                    return {};
                }
                lineStart = false;
            }
            const char c = m_text.at(m_pos);
            if (c == '\n') {
                lineStart = true;
                ++m_pos;
            } else if (quote != '\'' && c == '\\') {
                // A backslash before a newline skips only itself, so the newline still marks a
                // line start for the closing-name test.
                m_pos += at(m_pos + 1) == '\n' ? 1 : 2;
            } else if (quote != '\'') {
                const Result<bool> interpolated = skipInterpolation();
                if (!interpolated) return interpolated.error();
                if (!*interpolated) ++m_pos;
            } else {
                ++m_pos;
            }
        }
        return unclosed(quote == '\'' ? "nowdoc" : "heredoc", start);
    }

    const QByteArray& m_text;
    qsizetype m_pos = 0;
};

// Blanks and comments between the statements at the top of a PHP block.
qsizetype SkipTrivia(const QByteArray& text, qsizetype i) {
    // Stops at the first byte that is neither blank nor comment; an unclosed block comment moves
    // to the page end.
    while (i < text.size()) {
        const char c = text.at(i);
        const char next = i + 1 < text.size() ? text.at(i + 1) : '\0';
        if (IsSpace(c)) {
            ++i;
        } else if ((c == '#' && next != '[') || (c == '/' && next == '/')) {
            while (i < text.size() && text.at(i) != '\n' && text.at(i) != '\r' && !text.mid(i).startsWith("?>")) ++i;
        } else if (c == '/' && next == '*') {
            const qsizetype close = text.indexOf("*/", i + 2);
            if (close < 0) return text.size();
            i = close + 2;
        } else {
            break;
        }
    }
    return i;
}

// The keyword `word` as a whole word at i, in any letter case.
bool KeywordAt(const QByteArray& text, qsizetype i, const char* word) {
    // For "declare" the byte at i + 7 must not continue a name, so "declared" is not the keyword.
    const qsizetype end = i + qsizetype(qstrlen(word));
    return StartsWithNoCase(text, i, word) && (end >= text.size() || !IsIdentifierChar(text.at(end)));
}

// The end of the statements that PHP wants before everything else in a file:
// declare(...); and namespace Name;.
Result<qsizetype> LeadingStatementsEnd(const QByteArray& page) {
    // Only a page starting exactly with "<?php" and a blank can keep statements in front; any text
    // before the tag gives 0.
    if (!StartsWithNoCase(page, 0, "<?php") || page.size() < 6 || !IsSpace(page.at(5))) return qsizetype(0);
    // end moves only past statements closed by ';', so anything it cannot follow returns the last
    // such end instead of failing.
    qsizetype end = 0;
    qsizetype i = SkipTrivia(page, 5);
    while (KeywordAt(page, i, "declare")) {
        i = SkipTrivia(page, i + 7);
        if (i >= page.size() || page.at(i) != '(') return end;
        // The first ')' closes the parentheses: "<?php declare(strict_types=1);" has ')' at 28 and
        // ';' at 29, giving end 30.
        const qsizetype close = page.indexOf(')', i);
        if (close < 0) return end;
        i = SkipTrivia(page, close + 1);
        if (i < page.size() && (page.at(i) == '{' || page.at(i) == ':')) {
            return Error{QStringLiteral("It starts with a declare(...) block; the guard can only be put behind "
                                        "declare(...) statements that end with \";\".")};
        }
        if (i >= page.size() || page.at(i) != ';') return end;
        end = ++i;
        i = SkipTrivia(page, i);
    }
    if (KeywordAt(page, i, "namespace")) {
        // Moves past the nine letters of "namespace".
        i += 9;
        if (i < page.size() && page.at(i) == '\\') return end;  // namespace\f(): a call, not a declaration
        i = SkipTrivia(page, i);
        while (i < page.size() && (IsIdentifierChar(page.at(i)) || page.at(i) == '\\')) ++i;
        i = SkipTrivia(page, i);
        if (i < page.size() && page.at(i) == '{') {
            return Error{QStringLiteral("It declares its namespace with braces (\"namespace Name { ... }\"), "
                                        "and PHP allows nothing outside them, where the page comment has to go. "
                                        "Please write \"namespace Name;\" instead.")};
        }
        // Only "namespace Name;" moves end behind its ';'; without the ';' the end after the
        // declare statements stays.
        if (i < page.size() && page.at(i) == ';') end = i + 1;
    }
    return end;
}

}  // namespace

// The scan runs first, so a page refused for its code is reported before any leading-statement
// problem; closePhpAtEnd is set only when the scan ends in Code, not Html or Halted.
Result<GuardPlacement> PlacePhpGuard(const QByteArray& page) {
    PhpScanner scanner(page);
    const Result<PhpScanner::End> end = scanner.scanPage();
    if (!end) return end.error();
    const Result<qsizetype> leading = LeadingStatementsEnd(page);
    if (!leading) return leading.error();
    return GuardPlacement{*leading, *end == PhpScanner::End::Code};
}

// "<%@ Page %>\r\n<html>" gives insertAt 11, just behind the directive, so the blanks after it
// follow the guard; ASP pages never need a close tag.
Result<GuardPlacement> PlaceAspGuard(const QByteArray& page) {
    qsizetype end = 0;
    qsizetype i = 0;
    while (true) {
        while (i < page.size() && IsSpace(page.at(i))) ++i;
        if (!page.mid(i).startsWith("<%@")) break;
        const qsizetype close = page.indexOf("%>", i + 3);
        if (close < 0) {
            return Error{QStringLiteral("The directive \"<%@\" on line %1 is not closed with \"%>\".")
                             .arg(LineOf(page, i))};
        }
        end = i = close + 2;
    }
    return GuardPlacement{end, false};
}

Result<QByteArray> ComposeServerPage(const QByteArray& guard, const QByteArray& page, const QByteArray& pageScript,
                                     bool php) {
    const Result<GuardPlacement> placement = php ? PlacePhpGuard(page) : PlaceAspGuard(page);
    if (!placement) return placement.error();
    const qsizetype at = placement->insertAt;
    QByteArray composed;
    composed.reserve(guard.size() + page.size() + pageScript.size() + 64);
    composed += page.left(at);
    // Behind PHP statements the guard is entered as a block of its own, and PHP
    // mode is opened again for the rest of the page.
    const bool inPhpCode = php && at > 0;
    if (inPhpCode) composed += "?>";
    composed += guard;
    // The CR LF after the reopened tag also gives "<?php" the blank it must be followed by.
    if (inPhpCode) composed += "<?php\r\n";
    composed += page.mid(at);
    // Without this close tag the page script and page comment would be read as PHP code.
    if (placement->closePhpAtEnd) composed += "?>";
    composed += pageScript;
    composed += "\r\n";
    composed += kPageComment;
    return composed;
}

}  // namespace selvane

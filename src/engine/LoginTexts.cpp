#include "engine/LoginTexts.h"

#include <QJsonDocument>
#include <QString>

#include "engine/LoginScript.h"
#include "engine/PageScriptFiles.h"

namespace selvane {

namespace {

constexpr char kEnglish[] = "en";

// Parsed on the first call and kept for the program's life; a resource that fails to parse leaves
// an empty object, so every language falls back to English and every text comes back empty.
const QJsonObject& table() {
    static const QJsonObject loaded =
        QJsonDocument::fromJson(pagescript::login_texts_json()).object();
    return loaded;
}

QString keyOf(QByteArrayView key) {
    return QString::fromLatin1(key.data(), key.size());
}

// "de-CH" gives "de" and "EN" gives "en"; a tag without a dash is lowered whole, and an empty tag
// gives empty.
QByteArray primarySubtag(QByteArrayView tag) {
    const qsizetype dash = tag.indexOf('-');
    return (dash < 0 ? tag : tag.first(dash)).toByteArray().toLower();
}

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The end of the start tag whose attributes go on at `from`: its ">", with
// quoted attribute values passed over; -1 without one.
qsizetype startTagEnd(const QByteArray& text, qsizetype from) {
    for (qsizetype at = from; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '>')
            return at;
        // A quote opens a value that runs to the next identical quote, so a ">" inside it does not
        // end the tag; an unclosed quote means the tag has no end.
        if (c == '"' || c == '\'') {
            at = text.indexOf(c, at + 1);
            if (at < 0)
                return -1;
        }
    }
    return -1;
}

}  // namespace

QByteArray LoginTexts::tableLanguage(QByteArrayView languageTag) {
    const QByteArray primary = primarySubtag(languageTag);
    if (primary.isEmpty() || !table().contains(QString::fromLatin1(primary)))
        return {};
    return primary;
}

// An empty or unknown tag gives English, and language() then reports "en" rather than the tag.
LoginTexts LoginTexts::forLanguage(QByteArrayView languageTag) {
    LoginTexts texts;
    texts.language_ = tableLanguage(languageTag);
    if (texts.language_.isEmpty())
        texts.language_ = kEnglish;
    texts.texts_ = table().value(QString::fromLatin1(texts.language_)).toObject();
    return texts;
}

QList<QByteArray> LoginTexts::keys() {
    QList<QByteArray> keys;
    // Only the English entry is read, so a key that only another language has is never listed.
    for (const QString& key : table().value(QLatin1String(kEnglish)).toObject().keys())
        keys.append(key.toLatin1());
    return keys;
}

QByteArray LoginTexts::english(QByteArrayView key) {
    return table().value(QLatin1String(kEnglish)).toObject().value(keyOf(key)).toString().toUtf8();
}

QByteArray LoginTexts::text(QByteArrayView key) const {
    const QJsonValue value = texts_.value(keyOf(key));
    // A missing or non-string value in the language falls back to English; a key English lacks as
    // well yields an empty text.
    return value.isString() ? value.toString().toUtf8() : english(key);
}

QByteArray LoginTexts::html(QByteArrayView key) const {
    return HtmlTextOfUtf8(text(key));
}

QByteArray LoginTexts::script(QByteArrayView key) const {
    return ScriptStringOfUtf8(text(key));
}

QByteArray LoginTexts::scriptObject(const QList<QByteArray>& keys) const {
    QByteArray object = "{";
    for (const QByteArray& key : keys) {
        if (object.size() > 1)
            object += ',';
        // Keys go in unquoted as property names, so each must be a valid script identifier; keys a
        // and b give {a:"...",b:"..."}.
        object += key + ":\"" + script(key) + '"';
    }
    return object + '}';
}

QByteArray HtmlTextOfUtf8(QByteArrayView utf8) {
    QByteArray out;
    // Works per code point: "é" (U+00E9) becomes "&#233;", and a character beyond the BMP becomes
    // one reference, not two.
    for (const char32_t c : QString::fromUtf8(utf8).toUcs4()) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (c < 0x80) {
                    out += static_cast<char>(c);
                } else {
                    out += "&#" + QByteArray::number(static_cast<uint>(c)) + ';';
                }
        }
    }
    return out;
}

QByteArray ScriptStringOfUtf8(QByteArrayView utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            out += EscapeForScriptString(QByteArray(1, static_cast<char>(unit)));
        } else {
            out += "\\u";
            for (const int shift : {12, 8, 4, 0})
                out += kHex[(unit >> shift) & 0xF];
        }
    }
    return out;
}

QByteArray WithLoginTexts(const QByteArray& templateText, const LoginTexts& texts) {
    static const QByteArray kMark = "data-svl-text=";
    QByteArray out = templateText;
    qsizetype from = 0;
    while (true) {
        const qsizetype mark = out.indexOf(kMark, from);
        if (mark < 0)
            return out;
        from = mark + kMark.size();
        // A mark not followed by a quote is passed over and the search goes on after it.
        if (from >= out.size() || (out[from] != '"' && out[from] != '\''))
            continue;
        // The key ends at the same kind of quote that opened it; an unclosed key ends the scan
        // with the text as far as it got.
        const qsizetype keyEnd = out.indexOf(out[from], from + 1);
        if (keyEnd < 0)
            return out;
        const QByteArray key = out.mid(from + 1, keyEnd - from - 1);
        from = keyEnd + 1;
        const QByteArray english = LoginTexts::english(key);
        // A key the English table lacks cannot be matched, so its element is left alone.
        if (english.isEmpty())
            continue;
        const qsizetype tagEnd = startTagEnd(out, keyEnd + 1);
        if (tagEnd < 0)
            return out;
        from = tagEnd + 1;
        // Only the text before the element's first inner tag counts, trimmed of HTML spaces, so
        // the whitespace around it stays in place.
        qsizetype textBegin = tagEnd + 1;
        qsizetype textEnd = out.indexOf('<', textBegin);
        if (textEnd < 0)
            textEnd = out.size();
        while (textBegin < textEnd && isHtmlSpace(out[textBegin]))
            ++textBegin;
        while (textEnd > textBegin && isHtmlSpace(out[textEnd - 1]))
            --textEnd;
        // Text that differs from the encoded English, such as wording the template's author wrote,
        // stays as it is.
        if (QByteArrayView(out).sliced(textBegin, textEnd - textBegin) != HtmlTextOfUtf8(english))
            continue;
        const QByteArray translated = texts.html(key);
        out.replace(textBegin, textEnd - textBegin, translated);
        // The scan resumes after the inserted text, so translated text is never searched for
        // marks.
        from = textBegin + translated.size();
    }
}

}  // namespace selvane

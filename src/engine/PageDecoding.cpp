#include "engine/PageDecoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace selvane {

namespace {

QByteArray toPageCodePage(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        out.append(unit < 256 ? static_cast<char>(unit) : '?');
    }
    return out;
}

// Characters beyond the code page become references to their code points, so a
// surrogate pair becomes one reference that a browser shows as the character.
QByteArray toPageCodePageWithReferences(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 256) {
            out.append(static_cast<char>(unit));
            continue;
        }
        char32_t codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            codePoint = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        }
        out += "&#" + QByteArray::number(static_cast<uint>(codePoint)) + ';';
    }
    return out;
}

// Decodes strictly: an invalid sequence makes the whole conversion fail.
std::optional<QString> decodeStrict(QStringDecoder::Encoding encoding, const QByteArray& bytes) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool startsWith(const QByteArray& bytes, const char* mark, qsizetype length) {
    return bytes.size() > length && bytes.startsWith(QByteArray(mark, length));
}

}  // namespace

bool HasUtf16ByteOrderMark(const QByteArray& fileBytes) {
    return startsWith(fileBytes, "\xFF\xFE", 2) || startsWith(fileBytes, "\xFE\xFF", 2);
}

namespace {

// The text of a page by its byte-order mark, else as UTF-8; nothing when the
// conversion fails or gives nothing.
std::optional<QString> textByMark(const QByteArray& fileBytes) {
    std::optional<QString> text;
    if (startsWith(fileBytes, "\xEF\xBB\xBF", 3)) {
        text = decodeStrict(QStringDecoder::Utf8, fileBytes.mid(3));
    } else if (startsWith(fileBytes, "\xFF\xFE", 2)) {
        text = decodeStrict(QStringDecoder::Utf16LE, fileBytes.mid(2));
    } else if (startsWith(fileBytes, "\xFE\xFF", 2)) {
        text = decodeStrict(QStringDecoder::Utf16BE, fileBytes.mid(2));
    } else {
        text = decodeStrict(QStringDecoder::Utf8, fileBytes);
    }
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

bool beyondCodePage(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 256; });
}

}  // namespace

DecodedPage DecodePageKeepingCharacters(const QByteArray& fileBytes) {
    const std::optional<QString> text = textByMark(fileBytes);
    if (!text) return DecodedPage{fileBytes, false, {}};
    return DecodedPage{toPageCodePageWithReferences(*text), true,
                       beyondCodePage(*text) ? text->toUtf8() : QByteArray()};
}

QByteArray DecodePageBytes(const QByteArray& fileBytes) {
    const std::optional<QString> text = textByMark(fileBytes);
    return text ? toPageCodePage(*text) : fileBytes;
}

}  // namespace selvane

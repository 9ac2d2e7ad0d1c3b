#include "engine/PageDecoding.h"

#include <QStringDecoder>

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

// Decodes strictly: an invalid sequence makes the whole conversion fail.
QByteArray decodeStrict(QStringDecoder::Encoding encoding, const QByteArray& bytes) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {};
    return toPageCodePage(text);
}

bool startsWith(const QByteArray& bytes, const char* mark, qsizetype length) {
    return bytes.size() > length && bytes.startsWith(QByteArray(mark, length));
}

}  // namespace

bool HasUtf16ByteOrderMark(const QByteArray& fileBytes) {
    return startsWith(fileBytes, "\xFF\xFE", 2) || startsWith(fileBytes, "\xFE\xFF", 2);
}

QByteArray DecodePageBytes(const QByteArray& fileBytes) {
    QByteArray decoded;
    if (startsWith(fileBytes, "\xEF\xBB\xBF", 3)) {
        decoded = decodeStrict(QStringDecoder::Utf8, fileBytes.mid(3));
    } else if (startsWith(fileBytes, "\xFF\xFE", 2)) {
        decoded = decodeStrict(QStringDecoder::Utf16LE, fileBytes.mid(2));
    } else if (startsWith(fileBytes, "\xFE\xFF", 2)) {
        decoded = decodeStrict(QStringDecoder::Utf16BE, fileBytes.mid(2));
    } else {
        decoded = decodeStrict(QStringDecoder::Utf8, fileBytes);
    }
    return decoded.isEmpty() ? fileBytes : decoded;
}

}  // namespace selvane

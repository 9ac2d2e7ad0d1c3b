#include "engine/PageDecoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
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

namespace {

bool startsWithUtf8Mark(QByteArrayView bytes) {
    return bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3));
}

qsizetype lengthUpToZero(QByteArrayView bytes) {
    if (bytes.isEmpty()) return 0;
    const void* zero = std::memchr(bytes.data(), 0, static_cast<std::size_t>(bytes.size()));
    return zero ? static_cast<const char*>(zero) - bytes.data() : bytes.size();
}

// Code points from U+0100 on take a lead byte of 0xC4 or more; continuation
// bytes stay below it.
bool holdsCharactersBeyondCodePage(QByteArrayView utf8) {
    return std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC4; });
}

void appendReference(QByteArray& out, char32_t codePoint) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + codePoint % 10);
        codePoint /= 10;
    } while (codePoint != 0);
    out.append("&#", 2);
    while (count > 0) out.append(digits[--count]);
    out.append(';');
}

}  // namespace

QByteArray TextWithReferences(QByteArrayView utf8) {
    QByteArray out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            const auto* run = p;
            while (run < end && *run < 0x80) ++run;
            out.append(reinterpret_cast<const char*>(p), run - p);
            p = run;
            continue;
        }
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (end - p < length) break;  // not valid UTF-8; never handed in
        char32_t codePoint = lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) codePoint = (codePoint << 6) | (p[i] & 0x3FU);
        p += length;
        if (codePoint < 256) {
            out.append(static_cast<char>(codePoint));
        } else {
            appendReference(out, codePoint);
        }
    }
    return out;
}

PageContent PageContent::fromFileBytes(const QByteArray& fileBytes) {
    PageContent page;
    if (HasUtf16ByteOrderMark(fileBytes)) {
        // Rare enough to take the general way.
        const DecodedPage decoded = DecodePageKeepingCharacters(fileBytes);
        page.m_fromUnicode = decoded.fromUnicode;
        page.m_utf8 = lengthUpToZero(decoded.utf8) > 0;
        page.m_bytes = page.m_utf8 ? decoded.utf8 : decoded.text;
        page.m_size = lengthUpToZero(page.m_bytes);
        if (page.m_utf8) {
            page.m_keepsEightBit = true;
            page.m_eightBit = decoded.text.left(lengthUpToZero(decoded.text));
        }
        return page;
    }

    // A UTF-8 mark ahead of more bytes is dropped, and the decoder skips one
    // more at the start of what it reads.
    const QByteArrayView bytes(fileBytes);
    qsizetype offset = bytes.size() > 3 && startsWithUtf8Mark(bytes) ? 3 : 0;
    if (startsWithUtf8Mark(bytes.sliced(offset))) offset += 3;
    const QByteArrayView text = bytes.sliced(offset);
    page.m_bytes = fileBytes;
    if (text.isEmpty() || !text.isValidUtf8()) {
        // Not UTF-8, or nothing once decoded: the bytes as they are.
        page.m_size = lengthUpToZero(bytes);
        return page;
    }
    page.m_fromUnicode = true;
    page.m_offset = offset;
    page.m_size = lengthUpToZero(text);
    // Whether the page is carried as UTF-8 depends on all of it, zero bytes
    // or not, as the decoder saw it.
    page.m_utf8 = page.m_size > 0 && holdsCharactersBeyondCodePage(text);
    const QByteArrayView kept = text.first(page.m_size);
    if (!page.m_utf8 && std::any_of(kept.begin(), kept.end(), [](char c) { return c < 0; })) {
        page.m_bytes = TextWithReferences(kept);
        page.m_offset = 0;
        page.m_size = page.m_bytes.size();
    }
    return page;
}

QByteArray PageContent::eightBitPiece(const std::function<QByteArrayView(QByteArrayView)>& pick) const {
    if (!m_utf8) return pick(text()).toByteArray();
    if (m_keepsEightBit) return pick(m_eightBit).toByteArray();
    return TextWithReferences(pick(text()));
}

bool HasByteOrderMark(QByteArrayView fileBytes) {
    return fileBytes.startsWith("\xEF\xBB\xBF") || fileBytes.startsWith("\xFF\xFE") ||
           fileBytes.startsWith("\xFE\xFF");
}

QByteArray DecodePageBytes(const QByteArray& fileBytes) {
    const std::optional<QString> text = textByMark(fileBytes);
    return text ? toPageCodePage(*text) : fileBytes;
}

}  // namespace selvane

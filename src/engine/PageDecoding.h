#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace selvane {

// Page text in the 8-bit page code page, from the bytes of a page file: a UTF-8
// byte-order mark, a UTF-16 mark (little or big endian) or else valid UTF-8 is
// converted; characters the code page lacks become "?". When a conversion gives
// no text at all (invalid UTF-8 above all), the bytes are taken as they are, so
// plain 8-bit pages pass unchanged. The result is not cut at zero bytes.
QByteArray DecodePageBytes(const QByteArray& fileBytes);

// Whether the bytes begin with a UTF-8 or UTF-16 byte-order mark. Without
// one, DecodePageBytes keeps every ASCII character of the page as it is, so
// ASCII marks at the page's start and end can be looked for in the bytes.
bool HasByteOrderMark(QByteArrayView fileBytes);

// A page decoded for locking: no character of a UTF-8 or UTF-16 page is lost.
struct DecodedPage {
    QByteArray text;
    // The bytes were converted from UTF-8 or UTF-16. Every byte of 128 or more
    // in `text` then stands for the character of the same code.
    bool fromUnicode = false;
    // The page holds characters beyond the 8-bit code page: its text as UTF-8,
    // which the locked page carries instead of the references in `text`.
    QByteArray utf8;
};

// Like DecodePageBytes, but a character the 8-bit code page lacks becomes a
// numeric character reference "&#N;" (N the code point) instead of "?".
DecodedPage DecodePageKeepingCharacters(const QByteArray& fileBytes);

// A page's text for locking, as DecodePageKeepingCharacters reads it and cut at
// its first zero byte, made with as few copies as the page allows: a UTF-8 page
// that holds characters beyond the code page stays UTF-8 (the form the locked
// page carries), and a text that is a piece of the file's bytes shares them.
class PageContent {
public:
    // The text: UTF-8 when `utf8`, else 8-bit text in the page code page.
    QByteArrayView text() const { return QByteArrayView(m_bytes).sliced(m_offset, m_size); }
    // The bytes were converted from UTF-8 or UTF-16 (see DecodedPage).
    bool fromUnicode() const { return m_fromUnicode; }
    // The text is UTF-8 with characters beyond the code page.
    bool utf8() const { return m_utf8; }

    // What `pick` takes from the page's 8-bit text with references
    // (DecodedPage::text), which for a text carried as UTF-8 is made of the
    // picked piece alone. `pick` must cut at ASCII characters (tags, say),
    // which stand alike in both forms.
    QByteArray eightBitPiece(const std::function<QByteArrayView(QByteArrayView)>& pick) const;

    static PageContent fromFileBytes(const QByteArray& fileBytes);

private:
    QByteArray m_bytes;  // the file's bytes, or the converted text
    qsizetype m_offset = 0;
    qsizetype m_size = 0;
    bool m_fromUnicode = false;
    bool m_utf8 = false;
    // The 8-bit text of a UTF-16 page carried as UTF-8: lone surrogates have
    // no UTF-8, so it is kept as the decoder made it.
    bool m_keepsEightBit = false;
    QByteArray m_eightBit;
};

// The 8-bit text of valid UTF-8 with each character beyond the code page
// written as a numeric character reference, as DecodePageKeepingCharacters
// writes it.
QByteArray TextWithReferences(QByteArrayView utf8);

// Whether the bytes start with a UTF-16 byte-order mark.
bool HasUtf16ByteOrderMark(const QByteArray& fileBytes);

}  // namespace selvane

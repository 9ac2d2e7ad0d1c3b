#pragma once

#include <QByteArray>

namespace selvane {

// Page text in the 8-bit page code page, from the bytes of a page file: a UTF-8
// byte-order mark, a UTF-16 mark (little or big endian) or else valid UTF-8 is
// converted; characters the code page lacks become "?". When a conversion gives
// no text at all (invalid UTF-8 above all), the bytes are taken as they are, so
// plain 8-bit pages pass unchanged. The result is not cut at zero bytes.
QByteArray DecodePageBytes(const QByteArray& fileBytes);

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

// Whether the bytes start with a UTF-16 byte-order mark.
bool HasUtf16ByteOrderMark(const QByteArray& fileBytes);

}  // namespace selvane

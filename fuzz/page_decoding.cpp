// Page files: byte-order marks, UTF-8, UTF-16 and plain 8-bit bytes, decoded
// from arbitrary bytes.

#include "FuzzSupport.h"

#include "engine/PageDecoding.h"

using namespace selvane;

namespace {

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 128) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = selvane::fuzz::inputBytes(data, size);

    // A character takes at least one byte in any of the encodings and gives at
    // most one in the page code page.
    const QByteArray text = DecodePageBytes(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());

    // A reference "&#N;" takes at most 10 bytes (N up to 1114111) for a
    // character of at least 2 bytes (4 for N above 65535).
    const DecodedPage page = DecodePageKeepingCharacters(bytes);
    FUZZ_CHECK(page.text.size() <= 4 * bytes.size());
    if (!page.fromUnicode) {
        // Bytes that are taken as they are stay as they are in both readings.
        FUZZ_CHECK(page.text == bytes);
        FUZZ_CHECK(text == bytes);
    }
    if (isAscii(bytes)) {
        FUZZ_CHECK(text == bytes);
        FUZZ_CHECK(page.text == bytes);
    }
    return 0;
}

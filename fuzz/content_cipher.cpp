// The content cipher and its text encoding on arbitrary bytes: the encoding
// round trip, the cipher's symmetry and the chunk array read back.

#include "FuzzSupport.h"

#include "engine/ContentCipher.h"
#include "engine/PasswordCode.h"

#include <QList>

using namespace selvane;

namespace {

bool inAlphabet(const QByteArray& text) {
    const QByteArray alphabet(kCodeAlphabet, 64);
    for (const char c : text) {
        if (!alphabet.contains(c)) return false;
    }
    return true;
}

// The elements of a chunk array: quoted chunks between commas and line breaks.
QList<QByteArray> chunksOf(const QByteArray& array) {
    QList<QByteArray> chunks;
    qsizetype at = 0;
    while (at < array.size()) {
        FUZZ_CHECK(array[at] == '\'');
        const qsizetype end = array.indexOf('\'', at + 1);
        FUZZ_CHECK(end > at);
        chunks.append(array.mid(at + 1, end - at - 1));
        at = end + 1;
        if (at < array.size()) {
            FUZZ_CHECK(array[at] == ',');
            ++at;
            if (array.mid(at, 2) == "\r\n") at += 2;
        }
    }
    return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = selvane::fuzz::inputBytes(data, size);

    const QByteArray encoded = EncodeBytes(bytes);
    FUZZ_CHECK(encoded.size() == bytes.size() / 3 * 4 + (bytes.size() % 3 == 0 ? 0 : bytes.size() % 3 + 1));
    FUZZ_CHECK(inAlphabet(encoded));
    FUZZ_CHECK(DecodeBytes(encoded) == bytes);
    // Any text decodes: six bits a character at most.
    FUZZ_CHECK(DecodeBytes(bytes).size() <= bytes.size() * 3 / 4);

    // The first byte picks the key length, the key comes next, the rest is data.
    if (size == 0) return 0;
    const qsizetype keyLength = std::min<qsizetype>(data[0], bytes.size() - 1);
    const QByteArray key = bytes.mid(1, keyLength);
    const QByteArray content = bytes.mid(1 + keyLength);
    const Result<QByteArray> once = CipherBytes(key, content);
    FUZZ_CHECK(once.ok());
    const Result<QByteArray> twice = CipherBytes(key, *once);
    FUZZ_CHECK(twice.ok() && *twice == content);

    for (const bool faster : {false, true}) {
        const QByteArray array = BuildChunkArray(content, key, faster);
        const qsizetype zero = content.indexOf('\0');
        const QByteArray plain = zero < 0 ? content : content.left(zero);
        QByteArray stream(kChunkSize, static_cast<char>(CheckValue(key)));
        if (!faster) stream = KeyStream::fromKey(key)->bytes(kChunkSize);
        QByteArray readBack;
        for (const QByteArray& chunk : chunksOf(array)) {
            QByteArray piece = DecodeBytes(chunk);
            FUZZ_CHECK(piece.size() <= kChunkSize);
            for (qsizetype n = 0; n < piece.size(); ++n) piece[n] = static_cast<char>(piece[n] ^ stream[n]);
            readBack += piece;
        }
        FUZZ_CHECK(readBack == plain);
    }
    return 0;
}

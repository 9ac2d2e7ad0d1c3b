#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <functional>

namespace selvane {

// The longest key the cipher's key schedule can take: it indexes the state with
// the key position.
inline constexpr qsizetype kMaxCipherKeyLength = 256;

// Content is cut into chunks of this many bytes; each chunk is encrypted on its own.
inline constexpr qsizetype kChunkSize = 256;

// The key stream of the page cipher (RC4 with its key schedule walking the key
// backwards for only as many steps as the key is long, and its stream starting at
// index 0). Every chunk restarts the cipher, so one stream of kChunkSize bytes
// serves all chunks of a content.
class KeyStream {
public:
    static Result<KeyStream> fromKey(const QByteArray& key);

    // Stream bytes for data of `length` bytes starting at byte 0.
    QByteArray bytes(qsizetype length) const;

private:
    std::array<std::uint8_t, kChunkSize> m_firstChunk{};
    QByteArray m_key;
};

// The cipher over any data length; a key longer than kMaxCipherKeyLength is refused.
Result<QByteArray> CipherBytes(const QByteArray& key, const QByteArray& data);

// Base64 alphabet, bits taken from the low end of each group of three bytes, no padding.
QByteArray EncodeBytes(const QByteArray& data);

// The inverse of EncodeBytes, as the login script decodes: characters outside the
// alphabet are skipped and leftover bits dropped.
QByteArray DecodeBytes(const QByteArray& text);

// EncodeBytes(CipherBytes(key, data)).
Result<QByteArray> EncryptChunk(const QByteArray& key, const QByteArray& data);

// Every byte XORed with the check value of the content key, then encoded.
QByteArray XorEncryptChunk(const QByteArray& contentKey, const QByteArray& data);

// The elements of the script array that carries the encrypted content: each chunk
// in single quotes, separated by commas, with a line break after the comma that
// follows every eighth element from element 8 on. Content stops at its first zero
// byte. `betweenChunks` runs after each chunk so that a window stays responsive.
QByteArray BuildChunkArray(const QByteArray& content, const QByteArray& contentKey, bool faster,
                           const std::function<void()>& betweenChunks = {});

// The chunk array of `content` followed by `more`, the same text BuildChunkArray
// makes of the two joined, handed to `write` in blocks of some kilobytes, so
// that neither the joined content nor the whole array is ever in memory.
// Stops and returns false as soon as `write` returns false.
class ChunkArrayText {
public:
    ChunkArrayText(QByteArrayView content, QByteArrayView more, const QByteArray& contentKey,
                   bool faster);

    qsizetype size() const;
    bool writeTo(const std::function<bool(QByteArrayView block)>& write) const;

private:
    QByteArrayView m_content;
    QByteArrayView m_more;
    qsizetype m_length = 0;  // of the content up to its first zero byte
    std::array<std::uint8_t, kChunkSize> m_stream{};
};

}  // namespace selvane

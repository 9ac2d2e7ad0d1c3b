/*
 * Encrypts page content for the login script. A byte-swapping stream cipher keyed by a password
 * code is XORed with the data, and the result is written in a 64-letter text encoding. KeyStream
 * caches the first kChunkSize stream bytes, so short inputs need no new key schedule. The chunk
 * functions XOR every chunk with those same kChunkSize bytes, or with one check-value byte in the
 * faster mode. They write the chunks as a quoted, comma-separated array: BuildChunkArray fills one
 * buffer and ChunkArrayText streams blocks, and both size the output in advance with
 * chunkArrayLength.
 */
#include "engine/ContentCipher.h"

#include "engine/PasswordCode.h"

#include <utility>
#include <vector>

namespace selvane {

namespace {

using State = std::array<std::uint8_t, 256>;

// Mixes only the first key.size() positions of the state, taking key bytes from last to first.
// With key "ab", position 1 is mixed with 'b', then position 0 with 'a'. An empty key leaves the
// identity order. checkKeyLength bounds the key's length.
State scheduleKey(const QByteArray& key) {
    State s{};
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::uint8_t>(i);
    }
    unsigned j = 0;
    for (qsizetype x = key.size() - 1; x >= 0; --x) {
        const auto ux = static_cast<std::size_t>(x);
        j = (j + s[ux] + static_cast<unsigned char>(key[x])) & 0xFFU;
        std::swap(s[ux], s[j]);
    }
    return s;
}

// Writes the stream for `length` bytes; the cipher's state carries on past 256.
void generateStream(State s, std::uint8_t* out, qsizetype length) {
    // The state is taken by value, so the caller's schedule is left unchanged. x runs 0, 1, … and
    // wraps at 256 through n & 0xFF, while y accumulates. Each output byte is read after the swap.
    unsigned y = 0;
    for (qsizetype n = 0; n < length; ++n) {
        const auto x = static_cast<std::size_t>(n & 0xFF);
        y = (y + s[x]) & 0xFFU;
        std::swap(s[x], s[y]);
        out[n] = s[(s[x] + s[y]) & 0xFFU];
    }
}

Result<void> checkKeyLength(const QByteArray& key) {
    if (key.size() > kMaxCipherKeyLength) {
        return Error{QStringLiteral("A cipher key may hold at most %1 characters.")
                         .arg(kMaxCipherKeyLength)};
    }
    return {};
}

// Encodes `length` bytes into `out`, which must have room for encodedLength(length).
char* encodeInto(const std::uint8_t* data, qsizetype length, char* out) {
    // Three bytes form a 24-bit little-endian value, written as four 6-bit letters with the lowest
    // bits first. Bytes 0x01 0x00 0x00 give the letters at indexes 1, 0, 0, 0.
    qsizetype i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = data[i] | (static_cast<std::uint32_t>(data[i + 1]) << 8) |
                                (static_cast<std::uint32_t>(data[i + 2]) << 16);
        *out++ = kCodeAlphabet[v & 63];
        *out++ = kCodeAlphabet[(v >> 6) & 63];
        *out++ = kCodeAlphabet[(v >> 12) & 63];
        *out++ = kCodeAlphabet[(v >> 18) & 63];
    }
    const qsizetype rest = length - i;
    // A one-byte tail takes two letters (6 + 2 bits) and a two-byte tail three (6 + 6 + 4). v >> 6
    // and v >> 12 are already below 64, so they need no mask.
    if (rest == 1) {
        const std::uint32_t v = data[i];
        *out++ = kCodeAlphabet[v & 63];
        *out++ = kCodeAlphabet[v >> 6];
    } else if (rest == 2) {
        const std::uint32_t v = data[i] | (static_cast<std::uint32_t>(data[i + 1]) << 8);
        *out++ = kCodeAlphabet[v & 63];
        *out++ = kCodeAlphabet[(v >> 6) & 63];
        *out++ = kCodeAlphabet[v >> 12];
    }
    return out;
}

// Length 10 gives 3 * 4 + (1 + 1) = 14 letters; length 9 gives 12.
constexpr qsizetype encodedLength(qsizetype length) {
    const qsizetype rest = length % 3;
    return length / 3 * 4 + (rest == 0 ? 0 : rest + 1);
}

const std::uint8_t* asBytes(const QByteArray& data) {
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

}  // namespace

Result<KeyStream> KeyStream::fromKey(const QByteArray& key) {
    if (Result<void> checked = checkKeyLength(key); !checked) return checked.error();
    KeyStream stream;
    stream.m_key = key;
    generateStream(scheduleKey(key), stream.m_firstChunk.data(), kChunkSize);
    return stream;
}

QByteArray KeyStream::bytes(qsizetype length) const {
    QByteArray out(length, Qt::Uninitialized);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data());
    // Lengths up to kChunkSize copy the cached prefix. Longer ones rerun the schedule from the
    // stored key, whose stream begins with the same bytes and continues past them.
    if (length <= kChunkSize) {
        std::copy_n(m_firstChunk.begin(), length, target);
    } else {
        generateStream(scheduleKey(m_key), target, length);
    }
    return out;
}

Result<QByteArray> CipherBytes(const QByteArray& key, const QByteArray& data) {
    Result<KeyStream> stream = KeyStream::fromKey(key);
    if (!stream) return stream.error();
    QByteArray out = stream->bytes(data.size());
    // A plain XOR with the stream, so applying CipherBytes twice with the same key gives the data
    // back.
    for (qsizetype n = 0; n < data.size(); ++n) {
        out[n] = static_cast<char>(out[n] ^ data[n]);
    }
    return out;
}

QByteArray EncodeBytes(const QByteArray& data) {
    QByteArray out(encodedLength(data.size()), Qt::Uninitialized);
    encodeInto(asBytes(data), data.size(), out.data());
    return out;
}

QByteArray DecodeBytes(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 4 + 1);
    unsigned carry = 0;
    int bits = 0;
    for (const char c : text) {
        // NUL and other characters outside the alphabet, such as quotes and line breaks, add
        // nothing.
        const char* found = c == '\0' ? nullptr : std::char_traits<char>::find(kCodeAlphabet, 64, c);
        if (!found) continue;
        const auto index = static_cast<unsigned>(found - kCodeAlphabet);
        // Reverses encodeInto. bits counts the high bits of the previous letter still waiting in
        // carry, cycling 0, 2, 4, 6. For letters 1, 0: the first only sets carry to 1, and the
        // second writes 0x01. A lone last letter's bits are dropped.
        if (bits != 0) {
            out.append(static_cast<char>(((index << (8 - bits)) & 0xFFU) | carry));
        }
        carry = index >> bits;
        bits += 2;
        if (bits == 8) bits = 0;
    }
    return out;
}

Result<QByteArray> EncryptChunk(const QByteArray& key, const QByteArray& data) {
    Result<QByteArray> cipher = CipherBytes(key, data);
    if (!cipher) return cipher.error();
    return EncodeBytes(*cipher);
}

QByteArray XorEncryptChunk(const QByteArray& contentKey, const QByteArray& data) {
    // Only the low byte of CheckValue is used, so every byte is XORed with the same value before
    // encoding.
    const auto k = static_cast<char>(CheckValue(contentKey));
    QByteArray mixed = data;
    for (char& c : mixed) {
        c = static_cast<char>(c ^ k);
    }
    return EncodeBytes(mixed);
}

namespace {

// The key stream every chunk is XORed with: the cipher's first bytes, or the
// check value of the content key throughout for the faster cipher.
std::array<std::uint8_t, kChunkSize> chunkStream(const QByteArray& contentKey, bool faster) {
    // The content key is a password code, always within the cipher's key length.
    std::array<std::uint8_t, kChunkSize> stream{};
    // Both modes give kChunkSize bytes that are reused for every chunk, so chunk j is XORed with
    // the same bytes as chunk 0.
    if (faster) {
        stream.fill(static_cast<std::uint8_t>(CheckValue(contentKey)));
    } else {
        // left() keeps the schedule within checkKeyLength's limit rather than failing.
        generateStream(scheduleKey(contentKey.left(kMaxCipherKeyLength)), stream.data(), kChunkSize);
    }
    return stream;
}

constexpr qsizetype chunkCountOf(qsizetype length) {
    // Ceiling division: 0 bytes give 0 chunks, and one byte past a multiple of kChunkSize needs
    // one more chunk.
    return (length + kChunkSize - 1) / kChunkSize;
}

constexpr qsizetype chunkArrayLength(qsizetype length) {
    const qsizetype chunks = chunkCountOf(length);
    // Two quotes each, a comma between two, a line break after every eighth comma from the 8th on.
    const qsizetype breaks = chunks >= 2 ? (chunks - 2) / 8 : 0;
    // Each chunk is encoded on its own.
    const qsizetype encoded =
        length / kChunkSize * encodedLength(kChunkSize) + encodedLength(length % kChunkSize);
    // With 10 chunks the separators are 20 quotes, 9 commas and (10 - 2) / 8 = 1 line break of 2
    // bytes. With 9 chunks, element 8 is last and takes no comma, so (9 - 2) / 8 = 0 breaks.
    return encoded + chunks * 2 + (chunks > 0 ? chunks - 1 : 0) + breaks * 2;
}

// Writes element `index` of `count` for one chunk of content, with what
// separates it from the next.
char* writeElement(const std::uint8_t* data, qsizetype size,
                   const std::array<std::uint8_t, kChunkSize>& stream, qsizetype index,
                   qsizetype count, char* cursor) {
    std::array<std::uint8_t, kChunkSize> buffer;
    // size is at most kChunkSize, so the buffer holds a whole chunk.
    for (qsizetype n = 0; n < size; ++n) {
        const auto un = static_cast<std::size_t>(n);
        buffer[un] = static_cast<std::uint8_t>(data[n] ^ stream[un]);
    }
    *cursor++ = '\'';
    cursor = encodeInto(buffer.data(), size, cursor);
    *cursor++ = '\'';
    if (index + 1 < count) {
        *cursor++ = ',';
        // Line breaks follow the commas of elements 8, 16, 24 and so on, never the last element,
        // as chunkArrayLength counts them.
        if (index > 0 && index % 8 == 0) {
            *cursor++ = '\r';
            *cursor++ = '\n';
        }
    }
    return cursor;
}

// The most one element and its separators take.
constexpr qsizetype kElementSpace = encodedLength(kChunkSize) + 5;

}  // namespace

QByteArray BuildChunkArray(const QByteArray& content, const QByteArray& contentKey, bool faster,
                           const std::function<void()>& betweenChunks) {
    // The content is cut at its first zero byte, e.g. "ab\0cd" is encrypted as its 2-byte length
    // "ab".
    const qsizetype zero = content.indexOf('\0');
    const qsizetype length = zero < 0 ? content.size() : zero;
    const qsizetype chunkCount = chunkCountOf(length);
    const std::array<std::uint8_t, kChunkSize> stream = chunkStream(contentKey, faster);

    // Sized exactly in advance; the Q_ASSERT below checks that the elements filled it.
    QByteArray out(chunkArrayLength(length), Qt::Uninitialized);
    char* cursor = out.data();
    const std::uint8_t* source = asBytes(content);
    for (qsizetype j = 0; j < chunkCount; ++j) {
        const qsizetype offset = j * kChunkSize;
        const qsizetype size = std::min(kChunkSize, length - offset);
        cursor = writeElement(source + offset, size, stream, j, chunkCount, cursor);
        // Runs the caller's hook after each chunk, including the last.
        if (betweenChunks) betweenChunks();
    }
    Q_ASSERT(cursor == out.data() + out.size());
    return out;
}

ChunkArrayText::ChunkArrayText(QByteArrayView content, QByteArrayView more,
                               const QByteArray& contentKey, bool faster)
    : m_content(content), m_more(more), m_stream(chunkStream(contentKey, faster)) {
    // A zero byte in the content ends the text there and drops `more` entirely. Otherwise `more`
    // is cut at its own first zero byte, as BuildChunkArray cuts joined bytes. Only views are
    // kept, so the viewed bytes must stay alive while writeTo runs.
    const qsizetype zero = m_content.indexOf('\0');
    if (zero >= 0) {
        m_content = m_content.first(zero);
        m_more = {};
    } else {
        const qsizetype moreZero = m_more.indexOf('\0');
        if (moreZero >= 0) m_more = m_more.first(moreZero);
    }
    m_length = m_content.size() + m_more.size();
}

qsizetype ChunkArrayText::size() const {
    // Gives the length of writeTo's whole output without producing it.
    return chunkArrayLength(m_length);
}

bool ChunkArrayText::writeTo(const std::function<bool(QByteArrayView block)>& write) const {
    constexpr qsizetype kBlockSize = 64 * 1024;
    // The extra kElementSpace lets one more element be written after the block has almost reached
    // kBlockSize, with no check before each write.
    std::vector<char> block(static_cast<std::size_t>(kBlockSize + kElementSpace));
    char* const begin = block.data();
    char* cursor = begin;
    const qsizetype count = chunkCountOf(m_length);
    const auto* content = reinterpret_cast<const std::uint8_t*>(m_content.data());
    // The chunk that straddles the content and what follows it is put together here.
    std::array<std::uint8_t, kChunkSize> joined;
    for (qsizetype j = 0; j < count; ++j) {
        const qsizetype offset = j * kChunkSize;
        const qsizetype size = std::min(kChunkSize, m_length - offset);
        const std::uint8_t* data = content + offset;
        // This chunk reaches past the content, so its bytes are gathered into `joined`. If the
        // content ends 3 bytes into the chunk, fromContent is 3 and the rest comes from the start
        // of `more`. A chunk wholly past the content takes fromContent 0 and reads `more` at
        // offset minus the content's size.
        if (offset + size > m_content.size()) {
            const qsizetype fromContent = std::max<qsizetype>(m_content.size() - offset, 0);
            if (fromContent > 0) std::copy_n(content + offset, fromContent, joined.begin());
            const qsizetype moreOffset = offset + fromContent - m_content.size();
            const auto* more = reinterpret_cast<const std::uint8_t*>(m_more.data());
            std::copy_n(more + moreOffset, size - fromContent, joined.begin() + fromContent);
            data = joined.data();
        }
        cursor = writeElement(data, size, m_stream, j, count, cursor);
        // A block is handed on once it reaches 64 KiB. A false from write stops at once and is
        // returned.
        if (cursor - begin >= kBlockSize) {
            if (!write(QByteArrayView(begin, cursor - begin))) return false;
            cursor = begin;
        }
    }
    // The last, partial block is written unless it is empty. Empty text writes nothing and returns
    // true.
    return cursor == begin || write(QByteArrayView(begin, cursor - begin));
}

}  // namespace selvane

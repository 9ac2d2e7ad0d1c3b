#include "engine/ContentCipher.h"

#include "engine/PasswordCode.h"

#include <utility>

namespace selvane {

namespace {

using State = std::array<std::uint8_t, 256>;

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
        const char* found = c == '\0' ? nullptr : std::char_traits<char>::find(kCodeAlphabet, 64, c);
        if (!found) continue;
        const auto index = static_cast<unsigned>(found - kCodeAlphabet);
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
    const auto k = static_cast<char>(CheckValue(contentKey));
    QByteArray mixed = data;
    for (char& c : mixed) {
        c = static_cast<char>(c ^ k);
    }
    return EncodeBytes(mixed);
}

QByteArray BuildChunkArray(const QByteArray& content, const QByteArray& contentKey, bool faster,
                           const std::function<void()>& betweenChunks) {
    const qsizetype zero = content.indexOf('\0');
    const qsizetype length = zero < 0 ? content.size() : zero;
    const qsizetype chunkCount = (length + kChunkSize - 1) / kChunkSize;

    // The content key is a password code, always within the cipher's key length.
    std::array<std::uint8_t, kChunkSize> stream{};
    if (faster) {
        stream.fill(static_cast<std::uint8_t>(CheckValue(contentKey)));
    } else {
        generateStream(scheduleKey(contentKey.left(kMaxCipherKeyLength)), stream.data(), kChunkSize);
    }

    QByteArray out(encodedLength(length) + chunkCount * 5, Qt::Uninitialized);
    char* cursor = out.data();
    std::array<std::uint8_t, kChunkSize> buffer{};
    const std::uint8_t* source = asBytes(content);
    for (qsizetype j = 0; j < chunkCount; ++j) {
        const qsizetype offset = j * kChunkSize;
        const qsizetype size = std::min(kChunkSize, length - offset);
        for (qsizetype n = 0; n < size; ++n) {
            const auto un = static_cast<std::size_t>(n);
            buffer[un] = static_cast<std::uint8_t>(source[offset + n] ^ stream[un]);
        }
        *cursor++ = '\'';
        cursor = encodeInto(buffer.data(), size, cursor);
        *cursor++ = '\'';
        if (j + 1 < chunkCount) {
            *cursor++ = ',';
            if (j > 0 && j % 8 == 0) {
                *cursor++ = '\r';
                *cursor++ = '\n';
            }
        }
        if (betweenChunks) betweenChunks();
    }
    out.truncate(cursor - out.data());
    return out;
}

}  // namespace selvane

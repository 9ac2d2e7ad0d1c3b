/*
 * Puts the primitives of the strong-page format over the library table that libCrypto() returns:
 * secure random bytes, PBKDF2, HMAC and HKDF over SHA-256, and AES-256-GCM. PBKDF2 results can be
 * kept per thread. A DerivedKeyCache on the stack becomes the thread's current cache and restores
 * the enclosing one when destroyed, so caches nest. AesGcmEncryption streams one message under one
 * key and nonce: start, then update calls, then finish for the tag. AesGcmMessages keeps a sealing
 * and an opening context loaded with one key and sets only the nonce per message.
 */
#include "engine/StrongCrypto.h"

#include "base/CryptoLibraries.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace selvane {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Pairs the context with the library's free function, so every early return releases it.
CipherContext newContext(const LibCrypto& ssl) {
    return CipherContext(ssl.EVP_CIPHER_CTX_new(), ssl.EVP_CIPHER_CTX_free);
}

// Shows Qt bytes as the unsigned buffers EVP calls take. The non-const overload is for output
// buffers, which must already have their final size.
const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}

unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}

// Names the failing step; for example, cryptoError("HMAC") reads "The encryption library failed
// (HMAC).".
Error cryptoError(const char* what) {
    return Error{QStringLiteral("The encryption library failed (%1).").arg(QLatin1String(what))};
}

}  // namespace

// Gives exactly count bytes on success. A count of zero gives an empty array without calling
// RAND_bytes, and a failed library load or draw becomes an Error.
Result<QByteArray> secureRandomBytes(int count) {
    const Result<const LibCrypto*> ssl = libCrypto();
    if (!ssl) return ssl.error();
    QByteArray out(count, '\0');
    if (count > 0 && (*ssl)->RAND_bytes(bytes(out), count) != 1) {
        return Error{QStringLiteral("The system's secure random generator gave no bytes.")};
    }
    return out;
}

// Draws random bytes only for those of the strong salt, PHP site id and PHP secret whose size is
// wrong, so values of the right length survive across runs. Returns false for settings that are
// not strong, and true when anything was drawn so the caller knows the settings changed. A failed
// draw returns at once, and values drawn before it stay assigned.
Result<bool> ensureSiteKeys(LockSettings& settings) {
    if (!isStrong(settings)) return false;
    bool drawn = false;
    for (const auto& [key, size] : {std::pair{&settings.StrongSalt, kStrongSaltSize},
                                    std::pair{&settings.PhpSiteId, kPhpSiteIdSize},
                                    std::pair{&settings.PhpSecret, kPhpSecretSize}}) {
        if (key->size() == size) continue;
        Result<QByteArray> bytes = secureRandomBytes(size);
        if (!bytes) return bytes.error();
        *key = *bytes;
        drawn = true;
    }
    return drawn;
}

namespace {

// The cache of the innermost DerivedKeyCache of this thread, if any.
thread_local QHash<QByteArray, QByteArray>* derivedKeys = nullptr;

// What a derived key is found by: every input of the derivation, each with
// its length, so that no two inputs give one text.
QByteArray derivationInputs(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    // Example: password "ab", salt "xyz", 1000 iterations and 32 bytes give "2:ab3:xyz1000:32".
    // The length prefixes keep password "a" with salt "bc" apart from "ab" with "c".
    QByteArray inputs;
    for (const QByteArray* part : {&password, &salt}) inputs += QByteArray::number(part->size()) + ':' + *part;
    return inputs + QByteArray::number(iterations) + ':' + QByteArray::number(length);
}

// Zeroes the bytes in place before the cache lets the array go.
void wipe(QByteArray& bytes) {
    bytes.fill('\0');
}

// PBKDF2-HMAC-SHA256 (RFC 8018) from the HMAC key's inner and outer states,
// hashed once and copied for every round.
Result<QByteArray> derivePbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                                      int length) {
    const Result<const LibCrypto*> loaded = libCrypto();
    if (!loaded) return loaded.error();
    const LibCrypto& sha = **loaded;
    // Checked after the library loads, so bad parameters report as a library failure.
    if (iterations < 1 || length < 0) return cryptoError("PBKDF2 parameters");
    constexpr int kBlock = 64;
    constexpr int kDigest = SHA256_DIGEST_LENGTH;

    // HMAC's key, hashed when longer than a block, then its inner and outer
    // pads hashed once: each round starts from copies of these two states.
    unsigned char key[kBlock] = {};
    // HMAC replaces a key longer than the 64-byte SHA-256 block by its digest. A shorter key is
    // zero-padded by the zeroed array.
    if (password.size() > kBlock) {
        SHA256_CTX hashed;
        if (sha.SHA256_Init(&hashed) != 1 || sha.SHA256_Update(&hashed, password.constData(), static_cast<size_t>(password.size())) != 1 ||
            sha.SHA256_Final(key, &hashed) != 1) {
            return cryptoError("PBKDF2");
        }
    } else {
        std::memcpy(key, password.constData(), static_cast<size_t>(password.size()));
    }
    SHA256_CTX inner;
    SHA256_CTX outer;
    unsigned char pad[kBlock];
    bool fine = sha.SHA256_Init(&inner) == 1 && sha.SHA256_Init(&outer) == 1;
    // XOR with 0x36 and 0x5c gives HMAC's inner and outer padded keys. Each is hashed once here,
    // so the rounds only hash their message.
    for (int n = 0; n < kBlock; ++n) pad[n] = key[n] ^ 0x36;
    fine = fine && sha.SHA256_Update(&inner, pad, kBlock) == 1;
    for (int n = 0; n < kBlock; ++n) pad[n] = key[n] ^ 0x5c;
    fine = fine && sha.SHA256_Update(&outer, pad, kBlock) == 1;
    // Once absorbed into the two states, the plain key and pad are zeroed.
    sha.OPENSSL_cleanse(key, sizeof key);
    sha.OPENSSL_cleanse(pad, sizeof pad);
    // The states hold what the key gives away: wiped on every way out.
    const auto wipe = qScopeGuard([&] {
        sha.OPENSSL_cleanse(&inner, sizeof inner);
        sha.OPENSSL_cleanse(&outer, sizeof outer);
    });
    // Returns only after the guard exists, so the states are wiped even when set-up failed.
    if (!fine) return cryptoError("PBKDF2");

    // HMAC of the message given as the inner hash's start, from the states.
    const auto finishMac = [&](SHA256_CTX& ctx, unsigned char* mac) {
        // Consumes ctx by finishing the inner hash. It hashes the result into a copy of outer, so
        // outer stays reusable for every round.
        unsigned char innerHash[kDigest];
        SHA256_CTX out = outer;
        const bool done = sha.SHA256_Final(innerHash, &ctx) == 1 && sha.SHA256_Update(&out, innerHash, kDigest) == 1 &&
                          sha.SHA256_Final(mac, &out) == 1;
        return done;
    };

    QByteArray out(length, '\0');
    // One 32-byte block per index, counting from 1. For length 40, block 1 copies 32 bytes and
    // block 2 copies the remaining 8.
    for (int block = 1, done = 0; done < length; ++block, done += kDigest) {
        // The block index is appended to the salt as a 4-byte big-endian integer, as PBKDF2
        // specifies.
        const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                        static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        unsigned char u[kDigest];
        unsigned char t[kDigest];
        SHA256_CTX ctx = inner;
        if (sha.SHA256_Update(&ctx, salt.constData(), static_cast<size_t>(salt.size())) != 1 ||
            sha.SHA256_Update(&ctx, index, sizeof index) != 1 || !finishMac(ctx, u)) {
            return cryptoError("PBKDF2");
        }
        // T starts as U1. Each further round hashes the previous U and XORs it into T, so one
        // iteration gives U1 alone.
        std::memcpy(t, u, kDigest);
        for (int round = 1; round < iterations; ++round) {
            ctx = inner;
            if (sha.SHA256_Update(&ctx, u, kDigest) != 1 || !finishMac(ctx, u)) return cryptoError("PBKDF2");
            for (int n = 0; n < kDigest; ++n) t[n] ^= u[n];
        }
        std::memcpy(out.data() + done, t, static_cast<size_t>(std::min(kDigest, length - done)));
    }
    return out;
}

}  // namespace

// Remembers the previous cache and installs this one for the thread. Caches must therefore be
// destroyed on the same thread in reverse order of creation.
DerivedKeyCache::DerivedKeyCache() : m_outer(derivedKeys) {
    derivedKeys = &m_keys;
}

// Puts the enclosing cache back first. It then zeroes every derived key and every input text,
// which holds the password, before they are freed.
DerivedKeyCache::~DerivedKeyCache() {
    derivedKeys = m_outer;
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it) wipe(it.value());
    QList<QByteArray> inputs = m_keys.keys();
    m_keys.clear();
    for (QByteArray& input : inputs) wipe(input);
}

// With a cache installed, a derivation already made on this thread is answered from the cache, and
// only successful results are stored. Without a cache, every call runs the full derivation.
Result<QByteArray> pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                                int length) {
    QByteArray inputs;
    if (derivedKeys != nullptr) {
        inputs = derivationInputs(password, salt, iterations, length);
        if (const auto known = derivedKeys->constFind(inputs); known != derivedKeys->cend()) return *known;
    }
    Result<QByteArray> out = derivePbkdf2Sha256(password, salt, iterations, length);
    if (out && derivedKeys != nullptr) derivedKeys->insert(inputs, *out);
    return out;
}

// The buffer starts at the library's largest digest size and is cut to the length HMAC reports, 32
// bytes for SHA-256.
Result<QByteArray> hmacSha256(const QByteArray& key, const QByteArray& data) {
    const Result<const LibCrypto*> ssl = libCrypto();
    if (!ssl) return ssl.error();
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if ((*ssl)->HMAC((*ssl)->EVP_sha256(), key.constData(), static_cast<int>(key.size()), bytes(data),
                     static_cast<size_t>(data.size()), bytes(out), &length) == nullptr) {
        return cryptoError("HMAC");
    }
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

// The library pointer is kept so the destructor frees the context through the same table.
struct AesGcmEncryption::State {
    const LibCrypto* ssl = nullptr;
    EVP_CIPHER_CTX* ctx = nullptr;
    ~State() {
        if (ctx != nullptr) ssl->EVP_CIPHER_CTX_free(ctx);
    }
};

AesGcmEncryption::AesGcmEncryption(std::unique_ptr<State> state) : m_state(std::move(state)) {}
AesGcmEncryption::AesGcmEncryption(AesGcmEncryption&&) noexcept = default;
AesGcmEncryption& AesGcmEncryption::operator=(AesGcmEncryption&&) noexcept = default;
AesGcmEncryption::~AesGcmEncryption() = default;

// The key must have kAesKeySize bytes and the nonce kGcmIvSize bytes. The cipher is chosen first,
// then the nonce length is set, and only then are key and nonce loaded, because GCM needs the
// length before the nonce.
Result<AesGcmEncryption> AesGcmEncryption::start(const QByteArray& key, const QByteArray& iv) {
    if (key.size() != kAesKeySize || iv.size() != kGcmIvSize) return cryptoError("key or nonce size");
    const Result<const LibCrypto*> loaded = libCrypto();
    if (!loaded) return loaded.error();
    auto state = std::make_unique<State>();
    state->ssl = *loaded;
    const LibCrypto& ssl = **loaded;
    state->ctx = ssl.EVP_CIPHER_CTX_new();
    if (state->ctx == nullptr ||
        ssl.EVP_EncryptInit_ex(state->ctx, ssl.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        ssl.EVP_CIPHER_CTX_ctrl(state->ctx, EVP_CTRL_GCM_SET_IVLEN, kGcmIvSize, nullptr) != 1 ||
        ssl.EVP_EncryptInit_ex(state->ctx, nullptr, nullptr, bytes(key), bytes(iv)) != 1) {
        return cryptoError("AES-GCM set-up");
    }
    return AesGcmEncryption(std::move(state));
}

// Writes exactly plain.size() bytes into cipher, which the caller sizes. Pieces of at most 2^30
// bytes keep each length within int, and a short write counts as failure.
bool AesGcmEncryption::update(QByteArrayView plain, char* cipher) {
    // EVP takes int lengths: large pieces go in parts.
    constexpr qsizetype kPart = qsizetype{1} << 30;
    auto* out = reinterpret_cast<unsigned char*>(cipher);
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    for (qsizetype done = 0; done < plain.size(); done += kPart) {
        const int part = static_cast<int>(std::min(kPart, plain.size() - done));
        int n = 0;
        if (m_state->ssl->EVP_EncryptUpdate(m_state->ctx, out + done, &n, in + done, part) != 1 || n != part) {
            return false;
        }
    }
    return true;
}

// Must follow the last update. An empty result means failure, which callers tell apart from a tag
// of kGcmTagSize bytes.
QByteArray AesGcmEncryption::finish() {
    // GCM keeps nothing back: the final step writes no bytes, only the tag is left.
    unsigned char none[16];
    int last = 0;
    QByteArray tag(kGcmTagSize, '\0');
    if (m_state->ssl->EVP_EncryptFinal_ex(m_state->ctx, none, &last) != 1 || last != 0 ||
        m_state->ssl->EVP_CIPHER_CTX_ctrl(m_state->ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagSize, bytes(tag)) != 1) {
        return {};
    }
    return tag;
}

// The ciphertext is followed by the tag, so the output is kGcmTagSize bytes longer than plain. It
// is left uninitialised because update and the tag copy fill every byte.
Result<QByteArray> aesGcmEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain) {
    Result<AesGcmEncryption> encryption = AesGcmEncryption::start(key, iv);
    if (!encryption) return encryption.error();
    QByteArray out(plain.size() + kGcmTagSize, Qt::Uninitialized);
    if (!encryption.value().update(plain, out.data())) return cryptoError("AES-GCM");
    const QByteArray tag = encryption.value().finish();
    if (tag.isEmpty()) return cryptoError("AES-GCM tag");
    std::memcpy(out.data() + plain.size(), tag.constData(), kGcmTagSize);
    return out;
}

// Extracts and then expands, as in RFC 5869 with SHA-256, and an empty salt means hash-length
// zeros. Each block hashes the previous block, info and a one-byte counter from 1, so at most 255
// blocks fit. Example: length 40 makes two blocks, 64 bytes, which are cut to 40.
Result<QByteArray> hkdfSha256(const QByteArray& key, const QByteArray& salt, const QByteArray& info,
                              int length) {
    constexpr int kHash = 32;
    if (length < 0 || length > 255 * kHash) return cryptoError("HKDF length");
    const Result<QByteArray> pseudoRandomKey = hmacSha256(salt.isEmpty() ? QByteArray(kHash, '\0') : salt, key);
    if (!pseudoRandomKey) return pseudoRandomKey.error();
    QByteArray out;
    QByteArray block;
    for (int n = 1; out.size() < length; ++n) {
        const Result<QByteArray> next = hmacSha256(*pseudoRandomKey, block + info + char(n));
        if (!next) return next.error();
        block = *next;
        out += block;
    }
    out.truncate(length);
    return out;
}

// Keeps two contexts because each one is set up to either encrypt or decrypt. Both keep the key,
// and each message only loads a nonce.
struct AesGcmMessages::State {
    const LibCrypto* ssl = nullptr;
    EVP_CIPHER_CTX* sealing = nullptr;
    EVP_CIPHER_CTX* opening = nullptr;
    ~State() {
        if (sealing != nullptr) ssl->EVP_CIPHER_CTX_free(sealing);
        if (opening != nullptr) ssl->EVP_CIPHER_CTX_free(opening);
    }
};

AesGcmMessages::AesGcmMessages(std::unique_ptr<State> state) : m_state(std::move(state)) {}
AesGcmMessages::AesGcmMessages(AesGcmMessages&&) noexcept = default;
AesGcmMessages& AesGcmMessages::operator=(AesGcmMessages&&) noexcept = default;
AesGcmMessages::~AesGcmMessages() = default;

// No nonce is loaded here; seal and open each supply one per message.
Result<AesGcmMessages> AesGcmMessages::start(const QByteArray& key) {
    if (key.size() != kAesKeySize) return cryptoError("key size");
    const Result<const LibCrypto*> loaded = libCrypto();
    if (!loaded) return loaded.error();
    auto state = std::make_unique<State>();
    state->ssl = *loaded;
    const LibCrypto& ssl = **loaded;
    state->sealing = ssl.EVP_CIPHER_CTX_new();
    state->opening = ssl.EVP_CIPHER_CTX_new();
    if (state->sealing == nullptr || state->opening == nullptr ||
        ssl.EVP_EncryptInit_ex(state->sealing, ssl.EVP_aes_256_gcm(), nullptr, bytes(key), nullptr) != 1 ||
        ssl.EVP_DecryptInit_ex(state->opening, ssl.EVP_aes_256_gcm(), nullptr, bytes(key), nullptr) != 1) {
        return cryptoError("AES-GCM set-up");
    }
    return AesGcmMessages(std::move(state));
}

namespace {

// EVP takes int lengths; messages here are far smaller.
bool fitsInt(qsizetype size) {
    // Caps the size at 2^30 bytes, the piece size of the streaming paths.
    return size >= 0 && size <= qsizetype{1} << 30;
}

}  // namespace

// out needs plain.size() + kGcmTagSize bytes, with the ciphertext first and the tag after it.
// Empty aad is skipped. As GCM requires, each call needs a nonce not used before with this key.
bool AesGcmMessages::seal(const QByteArray& iv, QByteArrayView aad, QByteArrayView plain, char* out) {
    const LibCrypto& ssl = *m_state->ssl;
    EVP_CIPHER_CTX* ctx = m_state->sealing;
    auto* cipher = reinterpret_cast<unsigned char*>(out);
    int n = 0;
    int last = 0;
    if (iv.size() != kGcmIvSize || !fitsInt(aad.size()) || !fitsInt(plain.size()) ||
        ssl.EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, bytes(iv)) != 1 ||
        (!aad.isEmpty() && ssl.EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                                                 static_cast<int>(aad.size())) != 1) ||
        ssl.EVP_EncryptUpdate(ctx, cipher, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) != 1 ||
        n != plain.size() || ssl.EVP_EncryptFinal_ex(ctx, cipher + n, &last) != 1 || last != 0) {
        return false;
    }
    return ssl.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagSize, cipher + plain.size()) == 1;
}

// Writes cipherAndTag.size() - kGcmTagSize bytes of plaintext before the tag is checked. A false
// result, for bad sizes, a wrong tag or altered bytes, may leave unverified bytes in out.
bool AesGcmMessages::open(const QByteArray& iv, QByteArrayView aad, QByteArrayView cipherAndTag, char* out) {
    const LibCrypto& ssl = *m_state->ssl;
    EVP_CIPHER_CTX* ctx = m_state->opening;
    if (iv.size() != kGcmIvSize || cipherAndTag.size() < kGcmTagSize || !fitsInt(aad.size()) ||
        !fitsInt(cipherAndTag.size())) {
        return false;
    }
    // This length fits int because fitsInt passed above.
    const auto size = static_cast<int>(cipherAndTag.size() - kGcmTagSize);
    const auto* in = reinterpret_cast<const unsigned char*>(cipherAndTag.data());
    auto* plain = reinterpret_cast<unsigned char*>(out);
    // The tag is handed over as a copy: the library may keep a pointer to it.
    unsigned char tag[kGcmTagSize];
    std::memcpy(tag, in + size, kGcmTagSize);
    int n = 0;
    int last = 0;
    return ssl.EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, bytes(iv)) == 1 &&
           (aad.isEmpty() || ssl.EVP_DecryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                                                   static_cast<int>(aad.size())) == 1) &&
           ssl.EVP_DecryptUpdate(ctx, plain, &n, in, size) == 1 && n == size &&
           ssl.EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag) == 1 &&
           ssl.EVP_DecryptFinal_ex(ctx, plain + n, &last) == 1;
}

// Bad sizes, a wrong key and altered bytes all return the same message; only library set-up
// failures give a library error. The ciphertext is decrypted in pieces of 2^30 bytes. Only the
// final step checks the tag, so no plaintext is returned unless the tag matches.
Result<QByteArray> aesGcmDecrypt(const QByteArray& key, const QByteArray& iv,
                                 const QByteArray& cipherAndTag) {
    const Error wrong{QStringLiteral("The key does not open these bytes.")};
    if (key.size() != kAesKeySize || iv.size() != kGcmIvSize || cipherAndTag.size() < kGcmTagSize) {
        return wrong;
    }
    const qsizetype cipherSize = cipherAndTag.size() - kGcmTagSize;
    const Result<const LibCrypto*> loaded = libCrypto();
    if (!loaded) return loaded.error();
    const LibCrypto& ssl = **loaded;
    CipherContext ctx = newContext(ssl);
    QByteArray out(cipherSize, '\0');
    qsizetype written = 0;
    int last = 0;
    // The tag is the last kGcmTagSize bytes, copied out before the library gets it.
    QByteArray tag = cipherAndTag.right(kGcmTagSize);
    if (!ctx || ssl.EVP_DecryptInit_ex(ctx.get(), ssl.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmIvSize, nullptr) != 1 ||
        ssl.EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(iv)) != 1) {
        return cryptoError("AES-GCM set-up");
    }
    constexpr qsizetype kPiece = qsizetype{1} << 30;
    for (qsizetype done = 0; done < cipherSize; done += kPiece) {
        const int piece = static_cast<int>(std::min(kPiece, cipherSize - done));
        int n = 0;
        if (ssl.EVP_DecryptUpdate(ctx.get(), bytes(out) + written, &n, bytes(cipherAndTag) + done, piece) != 1) {
            return wrong;
        }
        written += n;
    }
    if (ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, bytes(tag)) != 1 ||
        ssl.EVP_DecryptFinal_ex(ctx.get(), bytes(out) + written, &last) != 1) {
        return wrong;
    }
    return out;
}

}  // namespace selvane

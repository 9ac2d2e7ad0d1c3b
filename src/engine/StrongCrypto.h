#pragma once

#include "base/Result.h"
#include "engine/LockSettings.h"

#include <QByteArray>
#include <QHash>
#include <QByteArrayView>

#include <memory>

namespace selvane {

// The strong format's building blocks, all from OpenSSL's EVP interfaces.
inline constexpr int kAesKeySize = 32;   // AES-256
inline constexpr int kGcmIvSize = 12;    // 96-bit nonce
inline constexpr int kGcmTagSize = 16;   // 128-bit tag

// Bytes from the system's secure generator; an error when it has none to give.
Result<QByteArray> secureRandomBytes(int count);

// Draws the keys of a site that strong mode needs and that are not kept yet:
// the salt, and the strong PHP guards' site identifier and secret. Returns
// whether one was drawn (the caller then keeps them with the settings).
Result<bool> ensureSiteKeys(LockSettings& settings);

// PBKDF2-HMAC-SHA256 giving `length` bytes.
Result<QByteArray> pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations,
                                int length);

// While one lives, pbkdf2Sha256 on its thread derives each key once and
// hands out the same key again for the same inputs: a job that opens many
// files of one site (verify, recover) derives each credential's key once,
// not once per file. The keys are wiped when it ends.
class DerivedKeyCache {
public:
    DerivedKeyCache();
    ~DerivedKeyCache();
    DerivedKeyCache(const DerivedKeyCache&) = delete;
    DerivedKeyCache& operator=(const DerivedKeyCache&) = delete;

private:
    QHash<QByteArray, QByteArray>* m_outer;
    QHash<QByteArray, QByteArray> m_keys;
};

// HMAC-SHA256 of the data under the key.
Result<QByteArray> hmacSha256(const QByteArray& key, const QByteArray& data);

// AES-256-GCM with an empty additional-data field: ciphertext followed by the tag.
Result<QByteArray> aesGcmEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain);

// aesGcmEncrypt for bytes handed in one piece after another, so that a large
// page's ciphertext need never be whole in memory: each piece's ciphertext as
// it comes (as long as the piece: GCM is a stream mode), the tag at the end.
class AesGcmEncryption {
public:
    // An error when the key or nonce has the wrong size or the library fails.
    static Result<AesGcmEncryption> start(const QByteArray& key, const QByteArray& iv);
    AesGcmEncryption(AesGcmEncryption&&) noexcept;
    AesGcmEncryption& operator=(AesGcmEncryption&&) noexcept;
    ~AesGcmEncryption();

    // Encrypts `plain` into `cipher`, which has room for plain.size() bytes;
    // false when the library fails.
    bool update(QByteArrayView plain, char* cipher);
    // The tag (kGcmTagSize bytes) once every piece is in; empty when the library fails.
    QByteArray finish();

private:
    struct State;
    explicit AesGcmEncryption(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// HKDF-SHA256 (RFC 5869) built on OpenSSL's HMAC: `length` bytes (at most
// 32 * 255) of output keying material.
Result<QByteArray> hkdfSha256(const QByteArray& key, const QByteArray& salt, const QByteArray& info,
                              int length);

// AES-256-GCM under one key for many short messages, each with its own nonce
// and additional data, without setting the key up again for each.
class AesGcmMessages {
public:
    static Result<AesGcmMessages> start(const QByteArray& key);
    AesGcmMessages(AesGcmMessages&&) noexcept;
    AesGcmMessages& operator=(AesGcmMessages&&) noexcept;
    ~AesGcmMessages();

    // The ciphertext of `plain` followed by its tag into `out`, which has room
    // for plain.size() + kGcmTagSize bytes; false when the library fails.
    bool seal(const QByteArray& iv, QByteArrayView aad, QByteArrayView plain, char* out);
    // The plaintext of ciphertext-and-tag into `out` (room for its size less
    // the tag); false when the tag does not match.
    bool open(const QByteArray& iv, QByteArrayView aad, QByteArrayView cipherAndTag, char* out);

private:
    struct State;
    explicit AesGcmMessages(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// The plaintext, or an error when the tag does not match (wrong key or changed bytes).
Result<QByteArray> aesGcmDecrypt(const QByteArray& key, const QByteArray& iv,
                                 const QByteArray& cipherAndTag);

}  // namespace selvane

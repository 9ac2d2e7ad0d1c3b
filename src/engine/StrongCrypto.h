#pragma once

#include "base/Result.h"
#include "engine/LockSettings.h"

#include <QByteArray>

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

// HMAC-SHA256 of the data under the key.
Result<QByteArray> hmacSha256(const QByteArray& key, const QByteArray& data);

// AES-256-GCM with an empty additional-data field: ciphertext followed by the tag.
Result<QByteArray> aesGcmEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain);

// The plaintext, or an error when the tag does not match (wrong key or changed bytes).
Result<QByteArray> aesGcmDecrypt(const QByteArray& key, const QByteArray& iv,
                                 const QByteArray& cipherAndTag);

}  // namespace selvane

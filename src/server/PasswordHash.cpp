/*
 * Makes password hashes in bcrypt "$2y$" form through libxcrypt or in Argon2id encoded form
 * through libargon2, and checks a password against either. MakePasswordHash picks the algorithm
 * from params; for bcrypt it first draws a setting holding cost and salt, then hashes with it.
 * Checking a bcrypt hash hashes again with the stored hash as setting and compares through
 * OpenSSL's CRYPTO_memcmp. Each library comes from a loader that can fail, and every failure is
 * returned as an Error with a message.
 */
#include "server/PasswordHash.h"

#include "base/CryptoLibraries.h"
#include "engine/StrongCrypto.h"

#include <QString>

#include <memory>
#include <vector>

namespace selvane {

namespace {

// crypt_r reads the password as a C string, so a zero byte would cut it short; maxBytes differs
// per algorithm.
Result<void> CheckPassword(const QByteArray& password, int maxBytes) {
    if (password.contains('\0')) {
        return Error{QStringLiteral("A password holds a zero byte, which the server cannot check.")};
    }
    if (password.size() > maxBytes) {
        return Error{QStringLiteral("A password is longer than %1 bytes, more than the server's password "
                                    "check reads. Please choose a shorter one.")
                         .arg(maxBytes)};
    }
    return {};
}

Result<QByteArray> MakeArgon2idHash(const QByteArray& password, const PhpHashParams& params) {
    constexpr std::size_t kSaltBytes = 16;
    constexpr std::size_t kHashBytes = 32;
    const Result<const LibArgon2*> argon2 = libArgon2();
    if (!argon2) return argon2.error();
    const Result<QByteArray> salt = secureRandomBytes(static_cast<int>(kSaltBytes));
    if (!salt) return salt.error();
    // The buffer is sized by argon2_encodedlen plus one byte for exactly the costs, salt and hash
    // lengths passed below, so both calls must keep the same values.
    std::vector<char> encoded((*argon2)->argon2_encodedlen(params.argon2TimeCost, params.argon2MemoryKiB,
                                                           params.argon2Threads, kSaltBytes, kHashBytes, Argon2_id) +
                              1);
    const int status = (*argon2)->argon2id_hash_encoded(
        params.argon2TimeCost, params.argon2MemoryKiB, params.argon2Threads, password.constData(),
        static_cast<std::size_t>(password.size()), salt->constData(), kSaltBytes, kHashBytes, encoded.data(),
        encoded.size());
    if (status != ARGON2_OK) {
        return Error{QStringLiteral("Argon2id hashing failed: %1")
                         .arg(QString::fromLatin1((*argon2)->argon2_error_message(status)))};
    }
    // The encoded hash is a NUL-terminated string, so the QByteArray ends at its terminator.
    return QByteArray(encoded.data());
}

}  // namespace

Result<QByteArray> HmacSha256Hex(const QByteArray& key, const QByteArray& data) {
    const Result<QByteArray> mac = hmacSha256(key, data);
    if (!mac) return mac.error();
    // Hex doubles the length: the 32-byte HMAC-SHA256 becomes 64 lowercase hex characters.
    return mac->toHex();
}

Result<QByteArray> MakeBcryptSetting(int cost) {
    if (cost < kMinBcryptCost || cost > kMaxBcryptCost) {
        return Error{QStringLiteral("The bcrypt cost must lie between %1 and %2.").arg(kMinBcryptCost).arg(kMaxBcryptCost)};
    }
    // Without random bytes of our own, libxcrypt draws the salt from the
    // system's secure generator.
    const Result<const LibXcrypt*> xcrypt = libXcrypt();
    if (!xcrypt) return xcrypt.error();
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With prefix "$2y$" and cost 10 the setting starts "$2y$10$" followed by the salt; a null
    // return means libxcrypt could not make one.
    if ((*xcrypt)->crypt_gensalt_rn("$2y$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
        return Error{QStringLiteral("No bcrypt salt could be drawn.")};
    }
    return QByteArray(setting);
}

Result<QByteArray> BcryptWithSetting(const QByteArray& password, const QByteArray& setting) {
    // bcrypt has its own, smaller byte limit; Argon2id passwords are checked against
    // kMaxPasswordBytes instead.
    if (const Result<void> checked = CheckPassword(password, kBcryptMaxPasswordBytes); !checked) return checked.error();
    if (!setting.startsWith("$2y$")) return Error{QStringLiteral("Not a bcrypt setting.")};
    const Result<const LibXcrypt*> xcrypt = libXcrypt();
    if (!xcrypt) return xcrypt.error();
    // crypt_data is large; it lives on the heap, zeroed as crypt_r wants it.
    const auto data = std::make_unique<crypt_data>();
    const char* hashed = (*xcrypt)->crypt_r(password.constData(), setting.constData(), data.get());
    // A result that does not start with '$' is taken as failure just as a null one is.
    if (hashed == nullptr || hashed[0] != '$') return Error{QStringLiteral("bcrypt hashing failed.")};
    return QByteArray(hashed);
}

// Never returns an error: a zero byte, unknown prefix, missing library or failed rehash all mean
// no match.
bool PasswordMatchesHash(const QByteArray& password, const QByteArray& hash) {
    if (password.contains('\0')) return false;
    if (hash.startsWith("$argon2id$")) {
        const Result<const LibArgon2*> argon2 = libArgon2();
        return argon2 && (*argon2)->argon2id_verify(hash.constData(), password.constData(),
                                                    static_cast<std::size_t>(password.size())) == ARGON2_OK;
    }
    if (!hash.startsWith("$2y$")) return false;
    // Passing the whole stored hash as the setting makes crypt_r reuse its cost and salt, so the
    // right password reproduces the hash byte for byte.
    const Result<QByteArray> again = BcryptWithSetting(password, hash);
    const Result<const LibCrypto*> ssl = libCrypto();
    return again && ssl && again->size() == hash.size() &&
           (*ssl)->CRYPTO_memcmp(again->constData(), hash.constData(), static_cast<std::size_t>(hash.size())) == 0;
}

Result<QByteArray> MakePasswordHash(const QByteArray& password, const PhpHashParams& params) {
    // Any algorithm other than Argon2id is hashed with bcrypt.
    if (params.algorithm == PhpHashAlgorithm::Argon2id) {
        if (const Result<void> checked = CheckPassword(password, kMaxPasswordBytes); !checked) return checked.error();
        return MakeArgon2idHash(password, params);
    }
    const Result<QByteArray> setting = MakeBcryptSetting(params.bcryptCost);
    if (!setting) return setting.error();
    return BcryptWithSetting(password, *setting);
}

}  // namespace selvane

#include "server/PasswordHash.h"

#include <argon2.h>
#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QString>

#include <memory>
#include <vector>

namespace selvane {

namespace {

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
    const Result<QByteArray> salt = SecureRandomBytes(static_cast<int>(kSaltBytes));
    if (!salt) return salt.error();
    std::vector<char> encoded(argon2_encodedlen(params.argon2TimeCost, params.argon2MemoryKiB,
                                                params.argon2Threads, kSaltBytes, kHashBytes, Argon2_id) +
                              1);
    const int status = argon2id_hash_encoded(params.argon2TimeCost, params.argon2MemoryKiB, params.argon2Threads,
                                             password.constData(), static_cast<std::size_t>(password.size()),
                                             salt->constData(), kSaltBytes, kHashBytes, encoded.data(),
                                             encoded.size());
    if (status != ARGON2_OK) {
        return Error{QStringLiteral("Argon2id hashing failed: %1").arg(QString::fromLatin1(argon2_error_message(status)))};
    }
    return QByteArray(encoded.data());
}

}  // namespace

Result<QByteArray> SecureRandomBytes(int count) {
    QByteArray bytes(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1) {
        return Error{QStringLiteral("The system's secure random generator failed.")};
    }
    return bytes;
}

QByteArray HmacSha256Hex(const QByteArray& key, const QByteArray& data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), static_cast<std::size_t>(data.size()), mac,
         &length);
    return QByteArray(reinterpret_cast<const char*>(mac), static_cast<qsizetype>(length)).toHex();
}

Result<QByteArray> MakeBcryptSetting(int cost) {
    if (cost < kMinBcryptCost || cost > kMaxBcryptCost) {
        return Error{QStringLiteral("The bcrypt cost must lie between %1 and %2.").arg(kMinBcryptCost).arg(kMaxBcryptCost)};
    }
    // Without random bytes of our own, libxcrypt draws the salt from the
    // system's secure generator.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn("$2y$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
        return Error{QStringLiteral("No bcrypt salt could be drawn.")};
    }
    return QByteArray(setting);
}

Result<QByteArray> BcryptWithSetting(const QByteArray& password, const QByteArray& setting) {
    if (const Result<void> checked = CheckPassword(password, kBcryptMaxPasswordBytes); !checked) return checked.error();
    if (!setting.startsWith("$2y$")) return Error{QStringLiteral("Not a bcrypt setting.")};
    // crypt_data is large; it lives on the heap, zeroed as crypt_r wants it.
    const auto data = std::make_unique<crypt_data>();
    const char* hashed = crypt_r(password.constData(), setting.constData(), data.get());
    if (hashed == nullptr || hashed[0] != '$') return Error{QStringLiteral("bcrypt hashing failed.")};
    return QByteArray(hashed);
}

bool PasswordMatchesHash(const QByteArray& password, const QByteArray& hash) {
    if (password.contains('\0')) return false;
    if (hash.startsWith("$argon2id$")) {
        return argon2id_verify(hash.constData(), password.constData(), static_cast<std::size_t>(password.size())) ==
               ARGON2_OK;
    }
    if (!hash.startsWith("$2y$")) return false;
    const Result<QByteArray> again = BcryptWithSetting(password, hash);
    return again && again->size() == hash.size() &&
           CRYPTO_memcmp(again->constData(), hash.constData(), static_cast<std::size_t>(hash.size())) == 0;
}

Result<QByteArray> MakePasswordHash(const QByteArray& password, const PhpHashParams& params) {
    if (params.algorithm == PhpHashAlgorithm::Argon2id) {
        if (const Result<void> checked = CheckPassword(password, kMaxPasswordBytes); !checked) return checked.error();
        return MakeArgon2idHash(password, params);
    }
    const Result<QByteArray> setting = MakeBcryptSetting(params.bcryptCost);
    if (!setting) return setting.error();
    return BcryptWithSetting(password, *setting);
}

}  // namespace selvane

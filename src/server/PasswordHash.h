#pragma once

#include "base/Result.h"

#include <QByteArray>

#include <cstdint>

namespace selvane {

// Hash kinds that PHP's password_verify reads.
enum class PhpHashAlgorithm { Bcrypt = 0, Argon2id = 1 };

// Work factors of a password hash. The Argon2id figures are PHP's own defaults
// for password_hash, so hashes made here cost a server what its own would.
struct PhpHashParams {
    PhpHashAlgorithm algorithm = PhpHashAlgorithm::Bcrypt;
    int bcryptCost = 12;  // 4..31: 2^cost rounds
    std::uint32_t argon2MemoryKiB = 65536;
    std::uint32_t argon2TimeCost = 4;
    std::uint32_t argon2Threads = 1;
};

inline constexpr int kMinBcryptCost = 4;
inline constexpr int kMaxBcryptCost = 31;
// bcrypt reads only this many bytes of a password; longer ones are refused so
// that two passwords sharing their first 72 bytes never count as one.
inline constexpr int kBcryptMaxPasswordBytes = 72;
// An upper bound for Argon2id passwords, the same the guard applies to what is
// posted.
inline constexpr int kMaxPasswordBytes = 4096;

// A password_hash-compatible hash of the password's bytes with a fresh salt
// from the system's secure generator: "$2y$<cost>$..." or "$argon2id$v=19$...".
Result<QByteArray> MakePasswordHash(const QByteArray& password, const PhpHashParams& params);

// A bcrypt setting ("$2y$<cost>$" and 22 salt characters) with a fresh salt,
// and the hash of a password under a given setting. Several passwords hashed
// under one setting can be checked with a single bcrypt run.
Result<QByteArray> MakeBcryptSetting(int cost);
Result<QByteArray> BcryptWithSetting(const QByteArray& password, const QByteArray& setting);

// Whether a password matches a bcrypt ("$2y$") or Argon2id ("$argon2id$")
// hash, as PHP's password_verify decides it.
bool PasswordMatchesHash(const QByteArray& password, const QByteArray& hash);

// HMAC-SHA256 of data under key, as 64 lower-case hexadecimal digits.
Result<QByteArray> HmacSha256Hex(const QByteArray& key, const QByteArray& data);

}  // namespace selvane

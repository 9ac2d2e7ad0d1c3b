#pragma once

#include "base/Result.h"

#include <argon2.h>
#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

namespace selvane {

// The system's cryptography libraries, opened on first use: a job that never
// needs them (a compatible lock, an un-lock, a start that only prints help)
// never pays for loading them. Each call gives the functions, or why the
// library could not be opened. Safe from any thread.

// OpenSSL's libcrypto: random bytes, hashes, PBKDF2 and AES-GCM.
struct LibCrypto {
    decltype(&::RAND_bytes) RAND_bytes;
    decltype(&::CRYPTO_memcmp) CRYPTO_memcmp;
    decltype(&::EVP_sha256) EVP_sha256;
    decltype(&::HMAC) HMAC;
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC;
    decltype(&::EVP_aes_256_gcm) EVP_aes_256_gcm;
    decltype(&::EVP_CIPHER_CTX_new) EVP_CIPHER_CTX_new;
    decltype(&::EVP_CIPHER_CTX_free) EVP_CIPHER_CTX_free;
    decltype(&::EVP_CIPHER_CTX_ctrl) EVP_CIPHER_CTX_ctrl;
    decltype(&::EVP_EncryptInit_ex) EVP_EncryptInit_ex;
    decltype(&::EVP_EncryptUpdate) EVP_EncryptUpdate;
    decltype(&::EVP_EncryptFinal_ex) EVP_EncryptFinal_ex;
    decltype(&::EVP_DecryptInit_ex) EVP_DecryptInit_ex;
    decltype(&::EVP_DecryptUpdate) EVP_DecryptUpdate;
    decltype(&::EVP_DecryptFinal_ex) EVP_DecryptFinal_ex;
    decltype(&::OPENSSL_cleanse) OPENSSL_cleanse;
    // SHA-256 on a plain state struct, which can be copied as it is: PBKDF2
    // keeps the states of its HMAC key and copies them for every round, where
    // every copy of an EVP context allocates, which costs as much again as the
    // hashing. Typed by hand: OpenSSL 3 marks these calls deprecated, and
    // still exports them.
    int (*SHA256_Init)(SHA256_CTX*);
    int (*SHA256_Update)(SHA256_CTX*, const void*, size_t);
    int (*SHA256_Final)(unsigned char*, SHA256_CTX*);
};
Result<const LibCrypto*> libCrypto();

// libxcrypt: bcrypt.
struct LibXcrypt {
    decltype(&::crypt_r) crypt_r;
    decltype(&::crypt_gensalt_rn) crypt_gensalt_rn;
};
Result<const LibXcrypt*> libXcrypt();

// libargon2: Argon2id.
struct LibArgon2 {
    decltype(&::argon2id_hash_encoded) argon2id_hash_encoded;
    decltype(&::argon2id_verify) argon2id_verify;
    decltype(&::argon2_encodedlen) argon2_encodedlen;
    decltype(&::argon2_error_message) argon2_error_message;
};
Result<const LibArgon2*> libArgon2();

// zlib: DEFLATE for the text files of a protected site.
struct LibZ {
    decltype(&::deflateInit_) deflateInit_;
    decltype(&::deflate) deflate;
    decltype(&::deflateEnd) deflateEnd;
    decltype(&::inflateInit_) inflateInit_;
    decltype(&::inflate) inflate;
    decltype(&::inflateEnd) inflateEnd;
};
Result<const LibZ*> libZ();

}  // namespace selvane

/*
 * Opens the system's cryptography and compression libraries at run time with dlopen and fills one
 * table of function pointers for each. Each accessor keeps its table and the outcome of loading it
 * in function-local statics, so a library is opened and bound only on the first call, and every
 * later call returns the same table or the same error. C++ runs that first initialization once,
 * even when threads race to it. A Library object holds the first failure, of the open or of a
 * missing symbol, and done() turns it into the result.
 */
#include "base/CryptoLibraries.h"

#include <QString>

#include <dlfcn.h>

// The soname opened below is fixed to major version 3, so the pointer types taken from these
// headers match the library that is loaded.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the library name below is OpenSSL 3's");

namespace selvane {

namespace {

// A library opened for good, whose functions are bound one by one; the first
// one missing (or the library itself) is the error.
class Library {
public:
    // RTLD_NOW resolves the library's own symbols at the open, so a broken library fails here and
    // not at some later call. The handle is never closed, which keeps every bound pointer valid
    // for the life of the process.
    explicit Library(const char* soname) : m_soname(soname), m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (m_handle == nullptr) {
            m_error = QStringLiteral("The system library %1 could not be loaded: %2")
                          .arg(QLatin1String(soname), QString::fromLocal8Bit(::dlerror()));
        }
    }

    template <typename Function>
    void bind(Function& slot, const char* name) {
        // After a failure every later bind is skipped, so the message names the first missing
        // piece and dlsym is never given a null handle.
        if (!m_error.isEmpty()) return;
        void* address = ::dlsym(m_handle, name);
        if (address == nullptr) {
            m_error = QStringLiteral("The system library %1 lacks %2.").arg(QLatin1String(m_soname), QLatin1String(name));
            return;
        }
        slot = reinterpret_cast<Function>(address);
    }

    template <typename Table>
    Result<const Table*> done(const Table& table) const {
        if (!m_error.isEmpty()) return Error{m_error};
        return &table;
    }

private:
    const char* m_soname;
    void* m_handle;
    QString m_error;
};

}  // namespace

Result<const LibCrypto*> libCrypto() {
    // The table is a static of its own because done() returns its address, which must outlive this
    // call.
    static LibCrypto table;
    static const Result<const LibCrypto*> loaded = [] {
        Library library("libcrypto.so.3");
        library.bind(table.RAND_bytes, "RAND_bytes");
        library.bind(table.CRYPTO_memcmp, "CRYPTO_memcmp");
        library.bind(table.EVP_sha256, "EVP_sha256");
        library.bind(table.HMAC, "HMAC");
        library.bind(table.PKCS5_PBKDF2_HMAC, "PKCS5_PBKDF2_HMAC");
        library.bind(table.EVP_aes_256_gcm, "EVP_aes_256_gcm");
        library.bind(table.EVP_CIPHER_CTX_new, "EVP_CIPHER_CTX_new");
        library.bind(table.EVP_CIPHER_CTX_free, "EVP_CIPHER_CTX_free");
        library.bind(table.EVP_CIPHER_CTX_ctrl, "EVP_CIPHER_CTX_ctrl");
        library.bind(table.EVP_EncryptInit_ex, "EVP_EncryptInit_ex");
        library.bind(table.EVP_EncryptUpdate, "EVP_EncryptUpdate");
        library.bind(table.EVP_EncryptFinal_ex, "EVP_EncryptFinal_ex");
        library.bind(table.EVP_DecryptInit_ex, "EVP_DecryptInit_ex");
        library.bind(table.EVP_DecryptUpdate, "EVP_DecryptUpdate");
        library.bind(table.EVP_DecryptFinal_ex, "EVP_DecryptFinal_ex");
        library.bind(table.OPENSSL_cleanse, "OPENSSL_cleanse");
        library.bind(table.SHA256_Init, "SHA256_Init");
        library.bind(table.SHA256_Update, "SHA256_Update");
        library.bind(table.SHA256_Final, "SHA256_Final");
        return library.done(table);
    }();
    return loaded;
}

Result<const LibXcrypt*> libXcrypt() {
    static LibXcrypt table;
    static const Result<const LibXcrypt*> loaded = [] {
        Library library("libcrypt.so.1");
        library.bind(table.crypt_r, "crypt_r");
        library.bind(table.crypt_gensalt_rn, "crypt_gensalt_rn");
        return library.done(table);
    }();
    return loaded;
}

Result<const LibArgon2*> libArgon2() {
    static LibArgon2 table;
    static const Result<const LibArgon2*> loaded = [] {
        Library library("libargon2.so.1");
        library.bind(table.argon2id_hash_encoded, "argon2id_hash_encoded");
        library.bind(table.argon2id_verify, "argon2id_verify");
        library.bind(table.argon2_encodedlen, "argon2_encodedlen");
        library.bind(table.argon2_error_message, "argon2_error_message");
        return library.done(table);
    }();
    return loaded;
}

Result<const LibZ*> libZ() {
    static LibZ table;
    static const Result<const LibZ*> loaded = [] {
        Library library("libz.so.1");
        library.bind(table.deflateInit_, "deflateInit_");
        library.bind(table.deflate, "deflate");
        library.bind(table.deflateEnd, "deflateEnd");
        library.bind(table.inflateInit_, "inflateInit_");
        library.bind(table.inflate, "inflate");
        library.bind(table.inflateEnd, "inflateEnd");
        return library.done(table);
    }();
    return loaded;
}

}  // namespace selvane

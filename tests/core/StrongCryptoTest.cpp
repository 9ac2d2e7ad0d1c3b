/*
 * Checks the key derivations and authenticated encryption used for strong locking against fixed
 * known answers, against OpenSSL's own PBKDF2 on seeded random inputs, and against tampering. Each
 * parameterised suite takes a struct of texts, decodes its hex and sizes the requested output from
 * the expected answer, so one vector fixes the inputs, the length and the result at once. The
 * cache tests derive keys while a DerivedKeyCache exists and require exactly the keys derived
 * without one. The site-key test checks that ensureSiteKeys draws keys once for strong mode and
 * reports only calls that change something.
 */
#include "engine/StrongCrypto.h"

#include "base/CryptoLibraries.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <string_view>

using namespace selvane;

namespace {

// Password and salt are string_views, not C strings, so a vector can hold NUL bytes inside them;
// hex is the expected key, whose length also sets how many bytes are asked for.
struct Pbkdf2Vector {
    std::string_view password;
    std::string_view salt;
    int iterations;
    const char* hex;
};

// Copies exactly size() bytes, so "pass\0word"sv gives nine bytes instead of stopping at the NUL.
QByteArray bytesOf(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

class Pbkdf2Sha256 : public ::testing::TestWithParam<Pbkdf2Vector> {};

TEST_P(Pbkdf2Sha256, MatchesThePublishedVector) {
    const Pbkdf2Vector& v = GetParam();
    // The output length is half the hex length: 128 hex digits ask for 64 bytes, two SHA-256
    // blocks; 80 ask for 40, one block and part of the next; 32 ask for 16, part of one block.
    const QByteArray expected = QByteArray::fromHex(v.hex);
    const Result<QByteArray> key =
        pbkdf2Sha256(bytesOf(v.password), bytesOf(v.salt), v.iterations, static_cast<int>(expected.size()));
    ASSERT_TRUE(key.ok());
    // Comparing hex texts makes a failure print readable keys.
    EXPECT_EQ(key->toHex(), expected.toHex());
}

// Keys handed out again by a cache are the published ones, the first time and
// after.
TEST_P(Pbkdf2Sha256, UnderADerivedKeyCacheGivesTheSameKeyEveryTime) {
    const Pbkdf2Vector& v = GetParam();
    const QByteArray expected = QByteArray::fromHex(v.hex);
    // The cache is never passed to pbkdf2Sha256; both derivations run while it exists, so pass 0
    // is the first derivation and pass 1 the repeat that can be answered from it.
    const DerivedKeyCache cache;
    for (int time = 0; time < 2; ++time) {
        const Result<QByteArray> key =
            pbkdf2Sha256(bytesOf(v.password), bytesOf(v.salt), v.iterations, static_cast<int>(expected.size()));
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(key->toHex(), expected.toHex()) << time;
    }
}

using namespace std::string_view_literals;

// RFC 7914 section 11 and the widely published PBKDF2-HMAC-SHA256 vectors:
// one and two output blocks, a part block, a password and salt with NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Pbkdf2Sha256,
    ::testing::Values(
        Pbkdf2Vector{"passwd", "salt", 1,
                     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        Pbkdf2Vector{"Password", "NaCl", 80000,
                     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        Pbkdf2Vector{"password", "salt", 1,
                     "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        Pbkdf2Vector{"password", "salt", 2,
                     "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        Pbkdf2Vector{"password", "salt", 4096,
                     "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        Pbkdf2Vector{"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
                     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        Pbkdf2Vector{"pass\0word"sv, "sa\0lt"sv, 4096, "89b69d0516f829893c696226650a8687"}));

// The derivation against OpenSSL's own PBKDF2 on random inputs: passwords
// around HMAC's block size (a longer key is hashed first), empty and long
// salts, outputs of several and of part blocks.
TEST(Pbkdf2Sha256Random, GivesWhatOpenSslGives) {
    // The OpenSSL functions come through a table loaded at run time; the test stops if it cannot
    // be had.
    const Result<const LibCrypto*> ssl = libCrypto();
    ASSERT_TRUE(ssl.ok());
    // A fixed seed makes the 200 rounds draw the same inputs on every run, so a failure can be
    // reproduced from its message.
    QRandomGenerator random(20261214);
    const auto randomBytes = [&random](int size) {
        QByteArray out(size, '\0');
        for (char& c : out) c = static_cast<char>(random.bounded(256));
        return out;
    };
    for (int round = 0; round < 200; ++round) {
        // Rounds 0 to 3 use passwords of 63, 64, 65 and 66 bytes, on both sides of the 64-byte
        // HMAC-SHA256 block; later rounds draw 0 to 139 bytes, empty passwords included.
        const int passwordSize = round < 4 ? 63 + round : random.bounded(140);
        const QByteArray password = randomBytes(passwordSize);
        const QByteArray salt = randomBytes(random.bounded(48));
        // Iterations stay between 1 and 40; lengths of 1 to 100 bytes cover one to four 32-byte
        // blocks, the last often partial.
        const int iterations = 1 + random.bounded(40);
        const int length = 1 + random.bounded(100);
        QByteArray expected(length, '\0');
        // PKCS5_PBKDF2_HMAC returns 1 on success; its output is the reference the program's
        // derivation must equal.
        ASSERT_EQ((*ssl)->PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                            reinterpret_cast<const unsigned char*>(salt.constData()),
                                            static_cast<int>(salt.size()), iterations, (*ssl)->EVP_sha256(), length,
                                            reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        const Result<QByteArray> key = pbkdf2Sha256(password, salt, iterations, length);
        ASSERT_TRUE(key.ok());
        // The message prints password and salt in hex because random bytes are seldom printable.
        ASSERT_EQ(key->toHex(), expected.toHex())
            << "password " << password.toHex().constData() << ", salt " << salt.toHex().constData() << ", "
            << iterations << " rounds";
    }
}

// Inputs that run together into one text (password "ab" with salt "c", and
// "a" with "bc"), or differ only in rounds or length, are different keys to a
// cache; each gets the key it gets without one.
TEST(DerivedKeyCacheTest, KeepsEveryInputApart) {
    struct Inputs {
        QByteArray password;
        QByteArray salt;
        int iterations;
        int length;
    };
    // Four of these join to the text "abc" (ab+c, a+bc, empty+abc, abc+empty), so a cache keyed on
    // password and salt run together would hand the first key to the others; two more differ only
    // in rounds or in length.
    const QList<Inputs> inputs{{"ab", "c", 2, 32}, {"a", "bc", 2, 32}, {"ab", "c", 3, 32},
                               {"ab", "c", 2, 16}, {"", "abc", 2, 32}, {"abc", "", 2, 32}};
    // These keys are derived before any cache exists and serve as the reference; each result is
    // dereferenced without a check, assuming every derivation succeeds.
    QList<QByteArray> uncached;
    for (const Inputs& in : inputs) uncached.append(*pbkdf2Sha256(in.password, in.salt, in.iterations, in.length));
    // The second round repeats every input, so a key returned from the cache under the wrong entry
    // shows as a mismatch there.
    const DerivedKeyCache cache;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const Inputs& in = inputs[i];
            EXPECT_EQ(*pbkdf2Sha256(in.password, in.salt, in.iterations, in.length), uncached[i]) << i;
        }
    }
}

// Every field is hex, and an empty text decodes to no bytes, which is how a vector gives neither
// salt nor info.
struct HkdfVector {
    const char* key;
    const char* salt;
    const char* info;
    const char* hex;
};

class HkdfSha256 : public ::testing::TestWithParam<HkdfVector> {};

TEST_P(HkdfSha256, MatchesThePublishedVector) {
    const HkdfVector& v = GetParam();
    const QByteArray expected = QByteArray::fromHex(v.hex);
    // As with PBKDF2, the length comes from the answer: 84 hex digits ask for 42 bytes, 164 for 82
    // bytes, more than two 32-byte blocks.
    const Result<QByteArray> key = hkdfSha256(QByteArray::fromHex(v.key), QByteArray::fromHex(v.salt),
                                              QByteArray::fromHex(v.info), static_cast<int>(expected.size()));
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(key->toHex(), expected.toHex());
}

// RFC 5869 appendix A, test cases 1 to 3 (SHA-256): with salt and info, long
// inputs over several blocks, and neither salt nor info.
INSTANTIATE_TEST_SUITE_P(
    Vectors, HkdfSha256,
    ::testing::Values(
        HkdfVector{"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
                   "f0f1f2f3f4f5f6f7f8f9",
                   "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        HkdfVector{"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
                   "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
                   "404142434445464748494a4b4c4d4e4f",
                   "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
                   "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
                   "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
                   "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecf"
                   "d0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeef"
                   "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
                   "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c"
                   "59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71"
                   "cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        HkdfVector{"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
                   "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"}));

// cipherAndTag is the whole sealed output in lower-case hex; its length is the plaintext's plus 16
// bytes: 16 for the empty plaintext, 32 for 16 bytes, 80 for 64 bytes.
struct GcmVector {
    const char* key;
    const char* iv;
    const char* plain;
    const char* cipherAndTag;
};

class AesGcm : public ::testing::TestWithParam<GcmVector> {};

TEST_P(AesGcm, EncryptsToThePublishedVectorAndBack) {
    const GcmVector& v = GetParam();
    const QByteArray key = QByteArray::fromHex(v.key);
    const QByteArray iv = QByteArray::fromHex(v.iv);
    const QByteArray plain = QByteArray::fromHex(v.plain);
    const Result<QByteArray> sealed = aesGcmEncrypt(key, iv, plain);
    ASSERT_TRUE(sealed.ok());
    // toHex gives lower-case digits, so the vector text is compared as it stands.
    EXPECT_EQ(sealed->toHex(), QByteArray(v.cipherAndTag));
    // Decrypting the sealed bytes must give back the plaintext, including the empty one.
    const Result<QByteArray> opened = aesGcmDecrypt(key, iv, *sealed);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(*opened, plain);
}

// The published AES-256-GCM known-answer vectors: cases 13, 14 and 16 of the original GCM test set.
INSTANTIATE_TEST_SUITE_P(
    Vectors, AesGcm,
    ::testing::Values(
        GcmVector{"0000000000000000000000000000000000000000000000000000000000000000",
                  "000000000000000000000000", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        GcmVector{"0000000000000000000000000000000000000000000000000000000000000000",
                  "000000000000000000000000", "00000000000000000000000000000000",
                  "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        GcmVector{"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
                  "cafebabefacedbaddecaf888",
                  "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                  "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
                  "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                  "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                  "b094dac5d93471bdec1a502270e3cc6c"}));

TEST(AesGcmTag, AnyChangedByteOrWrongKeyOrNonceIsRefused) {
    const QByteArray key(kAesKeySize, '\x11');
    const QByteArray iv(kGcmIvSize, '\x22');
    const QByteArray plain = "<html><body>secret</body></html>";
    const QByteArray sealed = *aesGcmEncrypt(key, iv, plain);
    // Flips the lowest bit of each byte in turn, ciphertext and tag alike; every single change
    // must make decryption fail.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        EXPECT_FALSE(aesGcmDecrypt(key, iv, changed).ok()) << "byte " << i;
    }
    QByteArray otherKey = key;
    otherKey[0] = '\x12';
    EXPECT_FALSE(aesGcmDecrypt(otherKey, iv, sealed).ok());
    EXPECT_FALSE(aesGcmDecrypt(key, QByteArray(kGcmIvSize, '\x23'), sealed).ok());
    // An input shorter than a tag and one missing its last byte must both be refused, not opened
    // with a partial tag.
    EXPECT_FALSE(aesGcmDecrypt(key, iv, sealed.left(kGcmTagSize - 1)).ok());
    EXPECT_FALSE(aesGcmDecrypt(key, iv, sealed.left(sealed.size() - 1)).ok());
    // A key cut to 16 bytes is refused by encryption as well, so only keys of kAesKeySize are
    // used.
    EXPECT_FALSE(aesGcmEncrypt(key.left(16), iv, plain).ok());
}

TEST(SiteKeys, AreDrawnOnceForStrongModeAndKept) {
    LockSettings compatible;
    // ensureSiteKeys reports whether it changed the settings; settings left in their default mode
    // get nothing drawn and stay empty.
    EXPECT_FALSE(*ensureSiteKeys(compatible));
    EXPECT_TRUE(compatible.StrongSalt.isEmpty());
    EXPECT_TRUE(compatible.PhpSecret.isEmpty());

    LockSettings strong;
    strong.Encryption = kEncryptionStrong;
    ASSERT_TRUE(*ensureSiteKeys(strong));
    EXPECT_EQ(strong.StrongSalt.size(), kStrongSaltSize);
    EXPECT_EQ(strong.PhpSiteId.size(), kPhpSiteIdSize);
    EXPECT_EQ(strong.PhpSecret.size(), kPhpSecretSize);
    const LockSettings first = strong;
    // A second call on settings that already hold keys of the right sizes changes nothing and
    // returns false.
    EXPECT_FALSE(*ensureSiteKeys(strong));
    EXPECT_EQ(strong.StrongSalt, first.StrongSalt);
    EXPECT_EQ(strong.PhpSecret, first.PhpSecret);

    // A file of an older version has the salt only: the PHP keys are added.
    strong.PhpSiteId.clear();
    // A secret of the wrong size and no site id make the settings incomplete again.
    strong.PhpSecret = "short";
    // The call returns true and refills the PHP secret to full size, while the salt drawn the
    // first time is kept.
    ASSERT_TRUE(*ensureSiteKeys(strong));
    EXPECT_EQ(strong.StrongSalt, first.StrongSalt);
    EXPECT_EQ(strong.PhpSecret.size(), kPhpSecretSize);

    // A separate settings object draws its own salt instead of reusing one.
    LockSettings other;
    other.Encryption = kEncryptionStrong;
    ASSERT_TRUE(*ensureSiteKeys(other));
    EXPECT_NE(other.StrongSalt, first.StrongSalt);  // 128 random bits never meet twice
}

}  // namespace

/*
 * Tests the server-side password storage for PHP-guarded pages. bcrypt and HMAC-SHA256 are checked
 * against published vectors, and fresh hashes are checked in PHP's bcrypt and Argon2id formats
 * along with their input limits. MakeStrongPhpCredentials turns protect options into a site id, a
 * secret, bcrypt hashes and keyed digests of user names. FillStrongPhpGuard writes those, with the
 * settings and login box, into a PHP script. SingleOptions and Quick supply a single-mode password
 * list and the lowest bcrypt cost, so hashing stays fast.
 */
#include "engine/PasswordForms.h"
#include "server/PasswordHash.h"
#include "server/ProtectPhp.h"
#include "server/StrongPhpGuard.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Published bcrypt vectors (OpenBSD's and John the Ripper's test sets); "$2y$"
// is the same algorithm as "$2a$" and "$2b$".
TEST(PasswordHash, BcryptPublishedVectors) {
    // Each row holds a password, a cost-5 setting with a 22-character salt, and the full expected
    // hash.
    const struct {
        QByteArray password;
        QByteArray setting;
        QByteArray hash;
    } rows[] = {
        {"U*U", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW"},
        {"U*U*", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.VGOzA784oUp/Z0DY336zx7pLYAy0lwK"},
        {"", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.", "$2y$05$CCCCCCCCCCCCCCCCCCCCC.7uG0VCzI2bS7j6ymqJi9CdcdxiRTWNy"},
        {"\xff\xff\xa3", "$2y$05$/OK.fbVrR/bpIqNJ5ianF.", "$2y$05$/OK.fbVrR/bpIqNJ5ianF.CE5elHaaO4EbggVDjb8P19RukzXSM3e"},
    };
    for (const auto& row : rows) {
        // The setting carries the cost and salt, so the same input always gives the listed hash.
        const Result<QByteArray> hash = BcryptWithSetting(row.password, row.setting);
        ASSERT_TRUE(hash.ok()) << row.password.constData();
        EXPECT_EQ(*hash, row.hash) << row.password.constData();
    }
}

TEST(PasswordHash, HmacSha256PublishedVectors) {
    // RFC 4231, test cases 1 and 2.
    EXPECT_EQ(*HmacSha256Hex(QByteArray(20, '\x0b'), "Hi There"),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    // The key here is shorter than the hash block, unlike the first case.
    EXPECT_EQ(*HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// Cost 4 must give "$2y$04$" followed by 53 characters: 22 for the salt and 31 for the hash.
// Argon2id must record m=256,t=1,p=1 with unpadded base64 of a 16-byte salt (22 characters) and a
// 32-byte hash (43 characters).
TEST(PasswordHash, FreshSaltsInPhpFormats) {
    PhpHashParams bcrypt;
    bcrypt.bcryptCost = 4;
    PhpHashParams argon2;
    argon2.algorithm = PhpHashAlgorithm::Argon2id;
    argon2.argon2MemoryKiB = 256;
    argon2.argon2TimeCost = 1;
    const QRegularExpression bcryptForm(QStringLiteral("^\\$2y\\$04\\$[./A-Za-z0-9]{53}$"));
    const QRegularExpression argon2Form(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=256,t=1,p=1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$"));
    // Includes a non-ASCII password and an empty one, which must still hash.
    for (const QByteArray& password : {QByteArray("Secret Pw"), QByteArray("caf\xc3\xa9"), QByteArray()}) {
        const Result<QByteArray> first = MakePasswordHash(password, bcrypt);
        const Result<QByteArray> second = MakePasswordHash(password, bcrypt);
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_TRUE(bcryptForm.match(QString::fromLatin1(*first)).hasMatch()) << first->constData();
        EXPECT_NE(*first, *second);  // a fresh salt each time
        // The hash is its own setting: hashing again under it gives it back.
        EXPECT_EQ(*BcryptWithSetting(password, *first), *first);
        // One extra byte must change the hash under the same setting.
        EXPECT_NE(*BcryptWithSetting(password + "x", *first), *first);

        const Result<QByteArray> argon = MakePasswordHash(password, argon2);
        ASSERT_TRUE(argon.ok());
        EXPECT_TRUE(argon2Form.match(QString::fromLatin1(*argon)).hasMatch()) << argon->constData();
    }
}

// bcrypt accepts 72 bytes but refuses 73 and any NUL byte. Costs 3, 32 and -1 fail while 4 works,
// and a "$1$" setting is refused. Argon2id takes 200 bytes but not one byte more than
// kMaxPasswordBytes.
TEST(PasswordHash, RefusesWhatTheServerCannotCheck) {
    PhpHashParams params;
    params.bcryptCost = 4;
    EXPECT_TRUE(MakePasswordHash(QByteArray(72, 'a'), params).ok());
    EXPECT_FALSE(MakePasswordHash(QByteArray(73, 'a'), params).ok());
    EXPECT_FALSE(MakePasswordHash(QByteArray("a\0b", 3), params).ok());
    for (const int cost : {3, 32, -1}) {
        params.bcryptCost = cost;
        EXPECT_FALSE(MakePasswordHash("a", params).ok()) << cost;
    }
    EXPECT_FALSE(BcryptWithSetting("a", "$1$abcdefgh$").ok());
    params.algorithm = PhpHashAlgorithm::Argon2id;
    params.argon2MemoryKiB = 256;
    params.argon2TimeCost = 1;
    EXPECT_TRUE(MakePasswordHash(QByteArray(200, 'a'), params).ok());
    EXPECT_FALSE(MakePasswordHash(QByteArray(kMaxPasswordBytes + 1, 'a'), params).ok());
}

// Only the single quote and the backslash are escaped; $ and " stay as they are, as PHP's
// single-quoted literals allow.
TEST(StrongPhpGuard, QuotesForPhp) {
    EXPECT_EQ(PhpSingleQuoted("a'b\\c$d\"e"), "'a\\'b\\\\c$d\"e'");
}

// The first and third passwords differ only in case.
PROTECT_OPTIONS SingleOptions() {
    PROTECT_OPTIONS options;
    options.LockMode = LockMode::Single;
    options.Passwords = {"Secr3t", "Zweite", "secr3t"};
    return options;
}

PhpHashParams Quick() {
    PhpHashParams params;
    params.bcryptCost = 4;
    return params;
}

// The site id is 48 characters and the secret 64. All password hashes share one bcrypt setting as
// their prefix. Single mode fills no users and no decoy hash.
TEST(StrongPhpGuard, SinglePasswordsShareOneBcryptSetting) {
    for (const bool passCase : {false, true}) {
        PROTECT_OPTIONS options = SingleOptions();
        options.PassCase = passCase;
        const Result<StrongPhpCredentials> made = MakeStrongPhpCredentials(options, Quick());
        ASSERT_TRUE(made.ok());
        const StrongPhpCredentials& c = *made;
        EXPECT_EQ(c.siteId.size(), 48);
        EXPECT_EQ(c.secret.size(), 64);
        ASSERT_EQ(c.passwordHashes.size(), 3);
        EXPECT_TRUE(c.users.isEmpty());
        EXPECT_TRUE(c.decoyHash.isEmpty());
        for (qsizetype i = 0; i < 3; ++i) {
            EXPECT_TRUE(c.passwordHashes[i].startsWith(c.passwordSetting));
            // With PassCase set, each password is lower-cased before hashing. That is what the
            // guard must hash a typed password as.
            const QByteArray stored = passCase ? LowerCasePassword(options.Passwords[i]) : options.Passwords[i];
            EXPECT_EQ(*BcryptWithSetting(stored, c.passwordSetting), c.passwordHashes[i]);
        }
        // "Secr3t" and "secr3t" are one password when case is ignored.
        EXPECT_EQ(c.passwordHashes[0] == c.passwordHashes[2], passCase);
    }
}

// In user mode there is no shared setting. Each user is a pair: a keyed digest of the (optionally
// folded) name under the job's secret, and the user's bcrypt hash. A cost-4 decoy hash is also
// made.
TEST(StrongPhpGuard, UsersAreFoundByKeyedDigestsOfTheirFoldedNames) {
    const UserChainList users{{"Alice", "Pw1", {}, {}, {}}, {"bob", "PW2", {}, {}, {}}};
    for (const bool fold : {false, true}) {
        PROTECT_OPTIONS options;
        options.LockMode = LockMode::MultiUser;
        // The options hold a pointer, so users must outlive every use of options.
        options.UserChain = &users;
        options.UserCase = fold;
        options.PassCase = fold;
        const Result<StrongPhpCredentials> made = MakeStrongPhpCredentials(options, Quick());
        ASSERT_TRUE(made.ok());
        const StrongPhpCredentials& c = *made;
        EXPECT_TRUE(c.passwordSetting.isEmpty());
        EXPECT_TRUE(c.passwordHashes.isEmpty());
        ASSERT_EQ(c.users.size(), 2);
        EXPECT_EQ(c.users[0].first, *UserKey(fold ? "alice" : "Alice", c.secret));
        EXPECT_EQ(c.users[1].first, *UserKey("bob", c.secret));
        // A bcrypt hash works as its own setting, so rehashing the folded password reproduces it.
        EXPECT_EQ(*BcryptWithSetting(fold ? "pw2" : "PW2", c.users[1].second), c.users[1].second);
        EXPECT_TRUE(c.decoyHash.startsWith("$2y$04$"));
    }
    // Two jobs draw two secrets: the same name gets another key.
    PROTECT_OPTIONS options;
    options.LockMode = LockMode::MultiUser;
    options.UserChain = &users;
    // Each call draws a new secret, so the same name gets a different key in each job.
    EXPECT_NE(MakeStrongPhpCredentials(options, Quick())->users[0].first,
              MakeStrongPhpCredentials(options, Quick())->users[0].first);
}

// The guard opens with a PHP tag and a defined() check, ends by calling qvs_guard, and uses CRLF
// for every line break. Placeholders written in the box or alert text are not replaced. The box is
// echoed as a PHP single-quoted literal.
TEST(StrongPhpGuard, FilledGuardHoldsSettingsHashesAndLoginBox) {
    PROTECT_OPTIONS options = SingleOptions();
    options.ProtectionType = ProtectionType::Cookie;
    options.CookieDays = 7;
    options.Alert = true;
    options.EdtAlert = "Bad '#LOGINBOXTEMPLATE' </script>";
    options.ErrorAttempts = 4;
    const StrongPhpCredentials c = *MakeStrongPhpCredentials(options, Quick());
    const QByteArray box = "<form name=\"htform\">it's #QVS_SETTINGS</form>";
    const QByteArray guard = FillStrongPhpGuard(options, c, box);

    EXPECT_TRUE(guard.startsWith("<?php\r\nif (!defined('QORV_IS_PROTECTED'))\r\n"));
    EXPECT_TRUE(guard.endsWith("qvs_guard();\r\n}\r\n?>"));
    // Equal counts mean every \n belongs to a \r\n.
    EXPECT_EQ(guard.count('\n'), guard.count("\r\n"));
    EXPECT_EQ(guard.count("#QVS_SETTINGS"), 1);  // only the login box's own text
    EXPECT_EQ(guard.count("#LOGINBOXTEMPLATE"), 1);  // only the alert's own text
    EXPECT_TRUE(guard.contains(QByteArray("echo " + PhpSingleQuoted(box) + ";")));
    // The alert is escaped twice: first as script text (quote to \', < and > to \x3C and \x3E),
    // then as a PHP single-quoted literal, which doubles those backslashes.
    for (const QByteArray& row : {QByteArray("'single' => true,"), QByteArray("'mode' => 2,"),
                                  QByteArray("'days' => 7,"), QByteArray("'attempts' => 4,"),
                                  QByteArray("'algorithm' => 'bcrypt',"), QByteArray("'maxPassword' => 72,"),
                                  QByteArray(R"('message' => 'Bad \\\'#LOGINBOXTEMPLATE\\\' \\x3C/script\\x3E',)"),
                                  QByteArray("'site' => '" + c.siteId + "',"),
                                  QByteArray("'setting' => '" + c.passwordSetting + "',")}) {
        EXPECT_TRUE(guard.contains(row)) << row.constData();
    }
    for (const QByteArray& hash : c.passwordHashes) EXPECT_TRUE(guard.contains(QByteArray("'" + hash + "'")));
    // Only hashes reach the script, never a plain password.
    for (const QByteArray& password : options.Passwords) EXPECT_FALSE(guard.contains(password));
}

}  // namespace
}  // namespace selvane

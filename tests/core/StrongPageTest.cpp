/*
 * Tests the strong page lock: a keyring of per-credential keys is derived from the lock settings,
 * an encrypted data element is built from it, and the page is decrypted again with a password and
 * an optional user name. The file also checks charset detection, the head elements copied onto the
 * login page, and the writer that emits the encrypted content's base64 in pieces. Most tests build
 * settings with strongSettings, derive keys through keyringFor and wrap the element with
 * lockedPageWith. They then either call DecryptStrongPage or search the page bytes. The fixed salt
 * and lowest iteration count keep derivation quick and repeatable.
 */
#include "engine/StrongCrypto.h"
#include "engine/StrongHtml.h"
#include "engine/StrongPage.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace selvane;

namespace {

// The fewest iterations a job may use keeps the tests quick.
constexpr int kTestIterations = kStrongIterationsMinimum;

// Gives every test the same strong settings: the minimum iteration count and a fixed 16-byte salt.
// Equal credentials therefore give equal keys, which the multi-thread check relies on.
LockSettings strongSettings() {
    LockSettings s;
    s.Encryption = kEncryptionStrong;
    s.StrongIterations = kTestIterations;
    s.StrongSalt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    return s;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void.
StrongKeyring keyringFor(LockSettings s) {
    Result<StrongKeyring> keyring = DeriveStrongKeyring(s);
    EXPECT_TRUE(keyring.ok());
    StrongKeyring k = *keyring;
    return k;
}

// Puts the data element in the head of a minimal page whose body holds only a login placeholder.
// This is the shape given to IsStrongPage and DecryptStrongPage.
QByteArray lockedPageWith(const QByteArray& dataElement) {
    return "<html><head>" + dataElement + "</head><body>login</body></html>";
}

// Has a title and multi-byte UTF-8 text (é and €), so tests can check that decryption returns the
// exact bytes and that none of this text shows in the locked page.
const QByteArray kPage = "<html><head><title>Secret title</title></head><body>caf\xc3\xa9 \xe2\x82\xac</body></html>";

}  // namespace

// Single mode expects 2 keys from the main password and three extras: the extra equal to the
// trimmed main password and the empty extra add none. The stored main password is trimmed of its
// spaces, but a typed password is not, so "main pw " fails. User mode gives one key per user, even
// when two users share a password. Names and passwords match case-sensitively here.
TEST(StrongPage, EveryPasswordAndUserOpensThePageByteForByteAndNothingElseDoes) {
    LockSettings single = strongSettings();
    single.SingleMode = true;
    single.SinglePassword = "  main pw  ";
    single.MorePasswords = true;
    single.ExtraPasswords = {{"extra one", "a"}, {"main pw", "same as the main one"}, {"", "empty"}};

    LockSettings users = strongSettings();
    users.SingleMode = false;
    users.UserChain = {{"alice", "shared", {}, {}, {}}, {"bob", "shared", {}, {}, {}}, {"carol", "c3", {}, {}, {}}};

    // One case per row: the settings, the expected key count, the typed password and user, and
    // whether the page should open.
    struct Row {
        const LockSettings* settings;
        int keys;
        QByteArray password;
        QByteArray user;
        bool opens;
    };
    const Row rows[] = {
        {&single, 2, "main pw", {}, true},
        {&single, 2, "extra one", {}, true},
        {&single, 2, "Main pw", {}, false},
        {&single, 2, "", {}, false},
        {&single, 2, "main pw ", {}, false},
        {&users, 3, "shared", "alice", true},
        {&users, 3, "shared", "bob", true},
        {&users, 3, "c3", "carol", true},
        {&users, 3, "c3", "alice", false},
        {&users, 3, "shared", "Alice", false},
        {&users, 3, "shared", {}, false},
        {&users, 3, "shared", "dave", false},
    };
    for (const Row& row : rows) {
        // Labels any failure with the row's password and user, since all rows share one test.
        SCOPED_TRACE(row.password.toStdString() + " / " + row.user.toStdString());
        const StrongKeyring keyring = keyringFor(*row.settings);
        EXPECT_EQ(keyring.keys.size(), row.keys);
        // Builds a fresh element for each row, with "<i>after</i>" passed as extra markup.
        const QByteArray page = lockedPageWith(*BuildStrongDataElement(keyring, kPage, "utf-8", "<i>after</i>"));
        EXPECT_TRUE(IsStrongPage(page));
        const Result<StrongPageContent> opened = DecryptStrongPage(page, row.password, row.user);
        EXPECT_EQ(opened.ok(), row.opens);
        // Compares bytes and charset only when decryption succeeded; a failed Result holds no
        // content.
        if (opened) {
            EXPECT_EQ(opened->bytes, kPage);
            EXPECT_EQ(opened->charset, "utf-8");
        }
    }
}

// Users with the same password get different keys and ids, so the user name takes part in
// derivation. The ids also come out in ascending order.
TEST(StrongPage, TheSamePasswordForTwoUsersGivesTwoKeysAndNoNameOrPasswordIsInThePage) {
    LockSettings users = strongSettings();
    users.UserChain = {{"alice", "shared-secret", {}, {}, {}}, {"bob", "shared-secret", {}, {}, {}}};
    const StrongKeyring keyring = keyringFor(users);
    ASSERT_EQ(keyring.keys.size(), 2);
    EXPECT_NE(keyring.keys[0].kek, keyring.keys[1].kek);
    EXPECT_NE(keyring.keys[0].id, keyring.keys[1].id);
    EXPECT_LT(keyring.keys[0].id, keyring.keys[1].id);

    const QByteArray page = lockedPageWith(*BuildStrongDataElement(keyring, kPage, "utf-8", {}));
    // "Secret title" and "caf" check that neither the title nor the body text is copied into the
    // page in plain form.
    for (const char* secret : {"alice", "bob", "shared-secret", "Secret title", "caf"}) {
        EXPECT_FALSE(page.contains(secret)) << secret;
    }
    // Two pages of one job share keys and identifiers but no content key or nonce.
    const QByteArray again = lockedPageWith(*BuildStrongDataElement(keyring, kPage, "utf-8", {}));
    // Building twice from one keyring gives different bytes, yet the first key's base64 id appears
    // in both.
    EXPECT_NE(page, again);
    EXPECT_TRUE(again.contains(keyring.keys[0].id.toBase64()));
}

// With PassCase and UserCase set, both credentials are lower-cased before derivation, including
// accented letters, so any mix of case opens the page. Dropping the accents ("pass", "emilie")
// does not open it.
TEST(StrongPage, CaseFoldingFollowsTheSettingsAndIsRecordedInThePage) {
    LockSettings users = strongSettings();
    users.PassCase = true;
    users.UserCase = true;
    users.UserChain = {{"\xc3\x89milie", "P\xc3\x84SS", {}, {}, {}}};  // Émilie / PÄSS
    const QByteArray page = lockedPageWith(*BuildStrongDataElement(keyringFor(users), kPage, "utf-8", {}));
    EXPECT_TRUE(DecryptStrongPage(page, "p\xc3\xa4ss", "\xc3\xa9milie").ok());
    EXPECT_TRUE(DecryptStrongPage(page, "P\xc3\x84Ss", "\xc3\x89MILIE").ok());
    EXPECT_FALSE(DecryptStrongPage(page, "pass", "emilie").ok());

    // Latin-1 bytes stand for the same characters as their UTF-8 form.
    EXPECT_EQ(strongCredentialText("P\xc4SS", true), "p\xc3\xa4ss");
    // With folding off, the text comes back unchanged.
    EXPECT_EQ(strongCredentialText("P\xc3\x84SS", false), "P\xc3\x84SS");
}

// Every damaged or altered form of a page that opens with "pw" must be refused.
TEST(StrongPage, ChangedOrDamagedPagesNeverDecrypt) {
    LockSettings single = strongSettings();
    single.SingleMode = true;
    single.SinglePassword = "pw";
    const QByteArray data = *BuildStrongDataElement(keyringFor(single), kPage, "utf-8", {});
    const QByteArray page = lockedPageWith(data);
    ASSERT_TRUE(DecryptStrongPage(page, "pw").ok());

    // One changed character of the encrypted content (base64 of the ciphertext).
    const qsizetype content = page.indexOf("\"content\":\"") + 11;
    QByteArray flipped = page;
    flipped[content + 5] = flipped[content + 5] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(DecryptStrongPage(flipped, "pw").ok());

    // The offset 7 is the length of "\"key\":\"", which points into the wrapped key's base64.
    const qsizetype key = page.indexOf("\"key\":\"") + 7;
    QByteArray badKey = page;
    badKey[key + 3] = badKey[key + 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(DecryptStrongPage(badKey, "pw").ok());

    QByteArray otherFormat = page;
    // A different format marker is refused, even though the rest of the page is intact.
    otherFormat.replace("selvane-strong-1", "selvane-strong-9");
    EXPECT_FALSE(DecryptStrongPage(otherFormat, "pw").ok());
    // A page cut in half loses part of its data element.
    EXPECT_FALSE(DecryptStrongPage(page.left(page.size() / 2), "pw").ok());
    // A page with no data element at all.
    EXPECT_FALSE(DecryptStrongPage("<html>compatible</html>", "pw").ok());
    QByteArray hugeCount = page;
    // An iteration count raised to two billion must be refused rather than run.
    hugeCount.replace("\"iterations\":100000", "\"iterations\":2000000000");
    EXPECT_FALSE(DecryptStrongPage(hugeCount, "pw").ok());
}

TEST(StrongPage, TheDataElementCannotEndEarlyWhateverTheAddedMarkupHolds) {
    LockSettings single = strongSettings();
    single.SingleMode = true;
    single.SinglePassword = "pw";
    const QByteArray after = "<script>a(\"x\\y\")</script><!-- \x01 \xe9 & -->";
    const QByteArray data = *BuildStrongDataElement(keyringFor(single), kPage, "shift_jis", after);
    EXPECT_EQ(data.count("</script>"), 1);
    EXPECT_TRUE(data.endsWith("</script>"));
    EXPECT_FALSE(data.contains("<!--"));
    EXPECT_TRUE(data.contains(R"("after":"\u003cscript\u003ea(\"x\\y\")\u003c/script\u003e\u003c!-- \u0001 \u00e9 \u0026 --\u003e")"))
        << data.right(200).toStdString();
    EXPECT_EQ(DecryptStrongPage(lockedPageWith(data), "pw")->charset, "shift_jis");
}

// Derivation fails without a salt. A user with an empty name and one with an empty password are
// skipped, leaving one credential.
TEST(StrongPage, KeyringNeedsTheSaltAndSkipsEmptyCredentials) {
    LockSettings noSalt = strongSettings();
    noSalt.StrongSalt.clear();
    EXPECT_FALSE(DeriveStrongKeyring(noSalt).ok());

    LockSettings users = strongSettings();
    users.UserChain = {{"", "pw", {}, {}, {}}, {"x", "", {}, {}, {}}, {"y", "pw", {}, {}, {}}};
    EXPECT_EQ(strongCredentialCount(users), 1);
    int calls = 0;
    int lastDone = -1;
    // The progress callback reports a total of 1 and a done count that never goes down, ending at
    // 1.
    const Result<StrongKeyring> keyring = DeriveStrongKeyring(users, [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 1);
        EXPECT_GE(done, lastDone);
        lastDone = done;
    });
    ASSERT_TRUE(keyring.ok());
    EXPECT_EQ(keyring->keys.size(), 1);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(lastDone, 1);
    EXPECT_TRUE(keyring->users);

    // Many users: derived on several threads, each key as a single derivation gives it.
    LockSettings many = strongSettings();
    // Passwords repeat every seven users (i % 7), so user3 and user10 both get "pw3".
    for (int i = 0; i < 12; ++i) {
        many.UserChain.append({"user" + QByteArray::number(i), "pw" + QByteArray::number(i % 7), {}, {}, {}});
    }
    const StrongKeyring all = keyringFor(many);
    ASSERT_EQ(all.keys.size(), 12);
    // Derives one key alone for user10 with "pw3" (10 % 7 = 3) and the same salt and count. The
    // key found in the keyring built from many users must equal it.
    const StrongKey single = *deriveStrongKey("pw3", "user10", many.StrongSalt, kTestIterations, false, false);
    EXPECT_TRUE(all.keys.contains(single));
}

// Checks the order of sources. A UTF-8 byte-order mark wins over a meta declaration, and the
// UTF-16 marks give utf-16le and utf-16be. A meta http-equiv is read case-insensitively and its
// value lower-cased. With no declaration, bytes that are invalid UTF-8 give windows-1252 and valid
// ones give utf-8. A double-byte setting with index 21 gives "shift-jis". A meta in the body is
// ignored.
TEST(StrongPage, CharsetComesFromTheMarkTheDeclarationTheSettingsOrTheBytes) {
    LockSettings s;
    struct Row {
        QByteArray bytes;
        int charsetIndex;
        QByteArray charset;
    };
    const Row rows[] = {
        {"\xEF\xBB\xBF<html><meta charset=\"shift_jis\">", 0, "utf-8"},
        {QByteArray("\xFF\xFE<\0h\0", 6), 0, "utf-16le"},
        {QByteArray("\xFE\xFF\0<\0h", 6), 0, "utf-16be"},
        {"<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"></head>", 0,
         "shift_jis"},
        {"<html><head><meta charset='windows-1252'></head>\xe9", 0, "windows-1252"},
        {"<html><head></head><body>\xe9</body>", 0, "windows-1252"},
        {"<html><head></head><body>\xc3\xa9</body>", 0, "utf-8"},
        {"<html><head></head><body>\x82\xa0</body>", 21, "shift-jis"},
        {"<html><head></head><body><meta charset=euc-jp></body>", 0, "utf-8"},
    };
    for (const Row& row : rows) {
        // DoubleBytes is set only for rows that name a charset index, so index 0 rows rely on the
        // page bytes alone.
        s.DoubleBytes = row.charsetIndex != 0;
        s.CharsetIndex = row.charsetIndex;
        EXPECT_EQ(strongPageCharset(row.bytes, s), row.charset) << row.bytes.toHex().toStdString();
    }
}

// The login page shows nothing of the original's head but what a login page
// needs: every other element, however it is written, stays behind the password.
TEST(StrongPage, HeadCopyKeepsOnlyCharsetViewportIconsAndTheTitleWhenAsked) {
    // Mixes what must be dropped with what is kept. Dropped items include a description and og
    // meta, a JSON-LD script, a plain script, a fake element with id qvstrong, a script hidden in
    // a comment, a stylesheet, a style block and a meta inside noscript.
    const QByteArray page =
        "<html><HEAD lang=en><meta charset=\"utf-8\"><META NAME=Viewport "
        "content='width=device-width'>"
        "<meta name=\"description\" content=\"Q3 figures\"><meta property=\"og:title\" "
        "content=\"Secret\">"
        "<script type=\"application/ld+json\">{\"name\":\"Secret\"}</script>"
        "<script>const apiKey = 'k-123';</script>"
        "<script type=\"application/json\" id=\"qvstrong\">{\"format\":\"x\"}</script>"
        "<!-- <script>var hidden = 1;</script> -->"
        "<link rel=\"stylesheet\" href=\"s.css\"><link id=\"qvstrong\" rel=\"Shortcut Icon\" "
        "href=\"f.ico\" "
        "onload=\"x()\"><style>p{}</style><noscript><meta name=robots content=all></noscript>"
        "<Title>Board <b>minutes</TITLE></head><body>text</body>";
    // The kept elements are rewritten: names and the viewport value are lower-cased, and values
    // are given double quotes. The link's id and onload are dropped, while its rel value keeps its
    // own case.
    const QByteArray kept =
        "<meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
        "<link rel=\"Shortcut Icon\" href=\"f.ico\">";
    EXPECT_EQ(StrongHeadCopy(page, false), kept);
    // The title is taken up to the case-insensitive closing tag. Its "<" is escaped as &lt; but
    // ">" is left as is.
    EXPECT_EQ(StrongHeadCopy(page, true), kept + "<title>Board &lt;b>minutes</title>");
    // The http-equiv value is rewritten as "Content-Type", a double quote inside a single-quoted
    // value becomes &quot;, and the unquoted sizes gets quotes.
    EXPECT_EQ(StrongHeadCopy(
                  "<head><meta http-equiv=content-type content=\"text/html; charset=iso-8859-1\">"
                  "<link rel=icon href='a\"b.png' sizes=16x16></head>",
                  false),
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
              "<link rel=\"icon\" href=\"a&quot;b.png\" sizes=\"16x16\">");
    // UTF-16 input, a page without a head, and a <header> element all give nothing.
    EXPECT_EQ(StrongHeadCopy(QByteArray("\xFF\xFE<\0h\0", 6), true), "");
    EXPECT_EQ(StrongHeadCopy("<html><body>no head</body>", false), "");
    EXPECT_EQ(StrongHeadCopy("<html><header><meta charset=utf-8></header></html>", false), "");
}

// The content's base64 is made in pieces of 48 KB: joined, they must be the
// base64 of the page encrypted whole, the tag last, at every length around a
// piece's end.
class StrongContent : public ::testing::TestWithParam<qsizetype> {};

// Each piece is 49152 bytes, a multiple of 3, so its base64 has no padding and the pieces join
// into one unbroken string. A block may be as long as the base64 of a full piece plus the tag.
TEST_P(StrongContent, PiecesJoinToTheBase64OfThePageEncryptedWhole) {
    const QByteArray key(kAesKeySize, '\x5a');
    const QByteArray nonce(kGcmIvSize, '\x3c');
    QByteArray page(GetParam(), Qt::Uninitialized);
    // A fixed byte pattern that varies, so a misplaced piece would change the output.
    for (qsizetype i = 0; i < page.size(); ++i) page[i] = static_cast<char>(i * 7 + i / 251);
    // The reference is the whole page encrypted in one call, ciphertext then tag, in base64.
    const QByteArray expected = aesGcmEncrypt(key, nonce, page)->toBase64();

    constexpr qsizetype kPiece = 3 * 16 * 1024;
    const StrongContentText content(page, key, nonce);
    QByteArray written;
    qsizetype blocks = 0;
    ASSERT_TRUE(content.writeTo([&](QByteArrayView block) {
        EXPECT_LE(block.size(), (kPiece + kGcmTagSize + 2) / 3 * 4);
        written += block;
        ++blocks;
        return true;
    }));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(content.size(), expected.size());
    // There is one block per started piece, and at least one. An empty page still writes one block
    // carrying the tag; for example, 49153 bytes give 2 blocks.
    EXPECT_EQ(blocks, std::max<qsizetype>(1, (page.size() + kPiece - 1) / kPiece));

    // A refused block, the last with the tag here, ends the writing.
    qsizetype calls = 0;
    // The callback refuses only its last call, when calls equals blocks. writeTo must then return
    // false after exactly that many calls.
    EXPECT_FALSE(content.writeTo([&](QByteArrayView) { return ++calls < blocks; }));
    EXPECT_EQ(calls, blocks);
}

// Lengths of empty and tiny pages, one byte below, at and above a piece's end, and three pieces
// plus one byte, which gives 4 blocks.
INSTANTIATE_TEST_SUITE_P(Lengths, StrongContent,
                         ::testing::Values(0, 1, 2, 49151, 49152, 49153, 3 * 49152 + 1));

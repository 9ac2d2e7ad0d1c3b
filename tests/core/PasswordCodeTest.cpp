/*
 * Tests the 22-character password code and its two-hex-digit check value, then the entry strings
 * built from them. In an entry, "R" and the code of a salted key come first, then a chunk
 * encrypted under that key, then "D" and the code of the plain password. These tests also check
 * that case folding is applied only when asked and matches the script's Latin-1 lowering, and that
 * keys too long for the cipher are refused.
 */
#include "engine/ContentCipher.h"
#include "engine/PasswordCode.h"

#include <gtest/gtest.h>

using namespace selvane;

// A fixed expected output pins the whole derivation, so any change to the code's algorithm or
// alphabet shows up here first.
TEST(PasswordCode, PublishedVectorOfAbc) {
    const QByteArray code = MakePasswordCode("abc");
    EXPECT_EQ(code, "QmFABk5hQAZ+wT9I8sE/SP");
    EXPECT_EQ(CheckValueText(code), "5F");
}

TEST(PasswordCode, IsAlwaysTwentyTwoAlphabetCharacters) {
    // The empty text, a single letter and 1000 bytes of 0xff cover empty, short and long non-ASCII
    // input: the length stays 22 for all of them.
    for (const QByteArray& text : {QByteArray(), QByteArray("a"), QByteArray(1000, '\xff')}) {
        const QByteArray code = MakePasswordCode(text);
        ASSERT_EQ(code.size(), 22);
        for (const char c : code) {
            EXPECT_NE(std::string_view(kCodeAlphabet).find(c), std::string_view::npos);
        }
        // Every alphabet character is below 128, so a check value formed by combining them bit by
        // bit stays below 128 as well.
        EXPECT_LT(CheckValue(code), 128);
    }
}

TEST(PasswordCode, CheckValueKeepsTwoUppercaseDigits) {
    // "A" xor "B" = 3: a leading zero keeps the width.
    EXPECT_EQ(CheckValueText("AB"), "03");
    // A single character gives its own code: 'z' is 0x7A, written in uppercase hex.
    EXPECT_EQ(CheckValueText("z"), "7A");
}

TEST(EntryStrings, SingleModeHasOneEntryPerPasswordWithSaltedLookup) {
    const ExtraPasswordList extras{{"Second", "for Bob"}};
    // With the third argument true, passwords are lowered before use: "Main" and "Second" appear
    // below as "main" and "second".
    const Result<QByteArray> entries = BuildExtraPasswordEntries("Main", extras, true);
    ASSERT_TRUE(entries.ok());
    // Each entry encrypts the lowered main password under its own salted key, here "kiyumain", so
    // the main entry and the extra entry carry the same chunk under different keys.
    const QByteArray mainEntry = QByteArray("R" + MakePasswordCode("kiyumain") + *EncryptChunk("kiyumain", "main") +
                                 "D" + MakePasswordCode("main"));
    const QByteArray extraEntry = QByteArray("R" + MakePasswordCode("kiyusecond") +
                                  *EncryptChunk("kiyusecond", "main") + "D" +
                                  MakePasswordCode("second"));
    // Entries are concatenated with no separator, the main password's entry first and then each
    // extra in list order.
    EXPECT_EQ(*entries, mainEntry + extraEntry);
}

TEST(EntryStrings, UserEntriesFoldNamesOnlyWhenAsked) {
    const UserChainList users{{"Alice", "Secret", {}, {}, {}}};
    const QByteArray master = "M4st3rM4st3rM4st3rXY";
    // A user's key is the user name followed by the password, so "Alice" and "Secret" give
    // "alicesecret" when folded and "AliceSecret" when kept.
    const Result<QByteArray> folded = BuildUserEntries(master, users, true, true);
    const Result<QByteArray> kept = BuildUserEntries(master, users, false, false);
    ASSERT_TRUE(folded.ok());
    ASSERT_TRUE(kept.ok());
    EXPECT_TRUE(folded->startsWith(QByteArray("R" + MakePasswordCode("alicesecret"))));
    EXPECT_TRUE(folded->endsWith(QByteArray("D" + MakePasswordCode("secret"))));
    EXPECT_TRUE(kept->startsWith(QByteArray("R" + MakePasswordCode("AliceSecret"))));
    EXPECT_TRUE(kept->endsWith(QByteArray("D" + MakePasswordCode("Secret"))));
}

TEST(EntryStrings, KeysLongerThanTheCipherTakesAreRefusedByName) {
    const QByteArray longPassword(253, 'p');  // "kiyu" + 253 = 257 characters
    const Result<QByteArray> single =
        BuildExtraPasswordEntries("main", {{longPassword, {}}}, false);
    ASSERT_FALSE(single.ok());
    EXPECT_TRUE(single.errorMessage().contains(QStringLiteral("extra password")));

    const Result<QByteArray> justFits =
        BuildExtraPasswordEntries("main", {{QByteArray(252, 'p'), {}}}, false);
    EXPECT_TRUE(justFits.ok());

    // The user key is name plus password: 200 + 57 = 257 characters, one too many, and the error
    // names the user.
    const UserChainList users{{QByteArray(200, 'u'), QByteArray(57, 'p'), {}, {}, {}}};
    const Result<QByteArray> multi = BuildUserEntries("master", users, false, false);
    ASSERT_FALSE(multi.ok());
    EXPECT_TRUE(multi.errorMessage().contains(QStringLiteral("user")));
}

TEST(PasswordCode, CaseFoldingMatchesTheScriptForLatin1Capitals) {
    // Capital bytes in the upper Latin-1 half are lowered, while 0xD7, 0xDF and 0xFF stay as they
    // are, as the expected string shows.
    EXPECT_EQ(LowerCaseLikeScript("AbC\xc9\xd6\xd7\xde\xdf\xff"), "abc\xe9\xf6\xd7\xfe\xdf\xff");
    const ExtraPasswordList extras{{"\xc9T\xc9", {}}};
    const Result<QByteArray> entries = BuildExtraPasswordEntries("Main", extras, true);
    ASSERT_TRUE(entries.ok());
    // The salted key of an extra password is folded the same way, so a lowered Latin-1 capital
    // appears in the code after "kiyu".
    EXPECT_TRUE(entries->contains(QByteArray("R" + MakePasswordCode("kiyu\xe9t\xe9"))));
}

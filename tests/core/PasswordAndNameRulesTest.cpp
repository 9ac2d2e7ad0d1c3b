// How guessable a password is, and when two user names are one name.
#include "jobs/LockJobCheck.h"
#include "lists/PasswordStrength.h"
#include "lists/UserNames.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

// A row pairs a password with whether the estimate must call it weak.
struct StrengthCase {
    const char* password;
    bool weak;
};

class PasswordStrengths : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(PasswordStrengths, WeakAreThoseFoundInUnderAHundredMillionGuesses) {
    const StrengthCase& row = GetParam();
    const PasswordStrength strength = EstimatePasswordStrength(row.password);
    EXPECT_EQ(strength.weak(), row.weak) << row.password << ": " << strength.bits << " bits";
    // The text must contain "weak" exactly when the password is weak, so no wording for a strong
    // password may use that word.
    EXPECT_EQ(PasswordStrengthText(strength).contains(QStringLiteral("weak")), row.weak);
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordStrengths,
                         ::testing::Values(StrengthCase{"", true}, StrengthCase{"abc", true},
                                           // a word and a year, not eight characters
                                           StrengthCase{"club2024", true}, StrengthCase{"plinker", true},
                                           StrengthCase{"qwertyuiop", true}, StrengthCase{"Password1!", true},
                                           StrengthCase{"harbour lights 7", false},
                                           StrengthCase{"x7#Kp2!qLm", false},
                                           StrengthCase{"correct horse battery staple", false}),
                         [](const ::testing::TestParamInfo<StrengthCase>& row) {
                             // Test names may only hold letters, digits and underscores, and the
                             // passwords contain spaces and symbols, so rows are named by index.
                             return "row" + std::to_string(row.index);
                         });

// The score runs from 0 for the fewest guesses to 4 for the passphrase, and the text for score 0
// states the guess count.
TEST(PasswordStrength, ScoresRiseWithTheGuessesNeeded) {
    EXPECT_EQ(EstimatePasswordStrength("").score, 0);
    EXPECT_EQ(EstimatePasswordStrength("abc").score, 0);
    EXPECT_EQ(EstimatePasswordStrength("correct horse battery staple").score, 4);
    EXPECT_EQ(PasswordStrengthText(EstimatePasswordStrength("abc")),
              QStringLiteral("Strength: very weak (found in under a thousand guesses)"));
}

// The warning names where each weak password is typed, never the password.
TEST(PasswordStrength, TheWarningNamesTheWeakPasswordsOfTheMode) {
    LockSettings single;
    single.SingleMode = true;
    single.SinglePassword = "harbour lights 7";
    // A strong single password with extra passwords off gives an empty warning.
    EXPECT_TRUE(WeakPasswordWarning(single).isEmpty());
    single.MorePasswords = true;
    // Of these three extras only "members" is reported: a blank extra counts as no password rather
    // than a weak one, and an extra is named by its second field, never by the password.
    single.ExtraPasswords = {{"club2024", "members"}, {"  ", "blank"}, {"x7#Kp2!qLm", "staff"}};
    EXPECT_EQ(WeakPasswords(single), QStringList{QStringLiteral("the extra password \"members\"")});
    single.MorePasswords = false;
    EXPECT_TRUE(WeakPasswords(single).isEmpty());  // extra passwords switched off open nothing
    single.SinglePassword = "abc";
    // With one weak password the warning is singular ("is weak", "find it") and leaves the
    // password out.
    const QString warning = WeakPasswordWarning(single);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Warning: the password is weak: whoever has a locked page can "
                                                  "find it by guessing")))
        << warning.toStdString();
    EXPECT_FALSE(warning.contains(QStringLiteral("abc")));

    LockSettings users;
    users.SingleMode = false;
    // In user mode only the user chain is checked, in chain order, so ann's strong password is
    // skipped and bob and cy are listed.
    users.SinglePassword = "abc";  // not used in this mode
    users.UserChain = {{"ann", "harbour lights 7", {}, {}, {}}, {"bob", "bob123", {}, {}, {}},
                       {"cy", "letmein", {}, {}, {}}};
    EXPECT_EQ(WeakPasswords(users), (QStringList{QStringLiteral("the password of the user bob"),
                                                 QStringLiteral("the password of the user cy")}));
    // Two or more weak passwords are joined with "and", and the verbs turn plural ("are weak",
    // "find them").
    EXPECT_TRUE(WeakPasswordWarning(users).startsWith(
        QStringLiteral("Warning: the password of the user bob and the password of the user cy are weak: whoever "
                       "has a locked page can find them")));
}

// A row gives names, whether letter case is ignored, and the row indices of the first pair
// expected to share a name.
struct NameCase {
    const char* what;
    QList<QByteArray> names;
    bool ignoreCase;
    int first;  // -1: every name is its own
    int second;
};

class SameUserNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SameUserNames, AreFoundByTheFoldThePagesUse) {
    const NameCase& row = GetParam();
    UserChainList users;
    for (const QByteArray& name : row.names) users.append({name, "pw", {}, {}, {}});
    // The result names the first matching pair: for "ann", "bob", "ann" that is rows 0 and 2.
    const std::optional<SameNameRows> same = FindSameNames(users, row.ignoreCase);
    if (row.first < 0) {
        EXPECT_FALSE(same.has_value()) << row.what;
        return;
    }
    ASSERT_TRUE(same.has_value()) << row.what;
    EXPECT_EQ(same->first, row.first) << row.what;
    EXPECT_EQ(same->second, row.second) << row.what;
}

// Blanks around a name are trimmed before comparing, and case counts unless ignoreCase is set.
// Names that are empty after trimming are never matched, even with each other.
INSTANTIATE_TEST_SUITE_P(
    Table, SameUserNames,
    ::testing::Values(NameCase{"one spelling twice", {"ann", "bob", "ann"}, false, 0, 2},
                      NameCase{"blanks around a name", {" ann", "ann  "}, false, 0, 1},
                      NameCase{"letter case respected", {"bob", "Bob", "BOB"}, false, -1, -1},
                      NameCase{"letter case ignored", {"ann", "bob", "Bob"}, true, 1, 2},
                      NameCase{"beyond ASCII", {"\xC3\x84rger", "\xC3\xA4rger"}, true, 0, 1},
                      NameCase{"Greek capitals fold to small letters",
                               {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},
                               true, 0, 1},
                      NameCase{"no fold joins different letters", {"resume", "r\xC3\xA9sum\xC3\xA9"}, true, -1, -1},
                      NameCase{"nameless rows are passed over", {"", " ", "ann"}, true, -1, -1}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return "row" + std::to_string(row.index); });

TEST(SameUserNames, TheNoteNamesTheOtherSpellingOnly) {
    // The note quotes the other spelling only when the two differ by letter case.
    EXPECT_EQ(SameNameNote("Bob", "bob"), QStringLiteral(" (as \"bob\", the same name when letter case is ignored)"));
    // Names that differ only by surrounding blanks get no note at all.
    EXPECT_EQ(SameNameNote(" bob", "bob "), QString());
}

}  // namespace

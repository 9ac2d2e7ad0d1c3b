/*
 * Tests how users are made automatically. A parameterised table checks how a typed name template
 * is normalised and numbered. Fixture tests run autoCreateUsers on an empty or pre-filled UserList
 * with a seeded generator, covering numbering, skipping names in use, redrawing random names,
 * giving up when none is free, and clamping counts and lengths.
 */
#include "lists/AutoCreate.h"
#include "lists/RandomString.h"
#include "lists/UserList.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace selvane;
using selvane::testing::pinnedLocale;

namespace {

// One row: the template as typed, as normalised, and the names for numbers 0 and 1.
struct TemplateCase {
    QByteArray typed;
    QByteArray normalised;
    QByteArray first;
    QByteArray second;
};

class UserTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(UserTemplate, IsNormalisedAndNumberedFromZero) {
    const QByteArray normalised = normalisedUserTemplate(GetParam().typed);
    EXPECT_EQ(normalised, GetParam().normalised);
    EXPECT_EQ(numberedUserName(normalised, 0), GetParam().first);
    EXPECT_EQ(numberedUserName(normalised, 1), GetParam().second);
}

// The rows show the rules: empty or blank becomes User$, a missing $ is appended, spaces are
// trimmed, and only the first $ takes the number (a$b$ gives a0b$).
INSTANTIATE_TEST_SUITE_P(Table, UserTemplate,
                         ::testing::Values(TemplateCase{"User$", "User$", "User0", "User1"},
                                           TemplateCase{"", "User$", "User0", "User1"},
                                           TemplateCase{"   ", "User$", "User0", "User1"},
                                           TemplateCase{"Member", "Member$", "Member0", "Member1"},
                                           TemplateCase{"a$b$", "a$b$", "a0b$", "a1b$"},
                                           TemplateCase{" $x ", "$x", "0x", "1x"}));

class AutoCreateTest : public ::testing::Test {
protected:
    AutoCreateTest() { users.setCollationLocale(pinnedLocale()); }
    UserList users;
    // A fixed seed makes the drawn passwords and names repeatable.
    RandomGenerator generator{2024};
};

TEST_F(AutoCreateTest, NumberedUsersGetRandomPasswordsAndTheSettingsAreNormalised) {
    AutoCreateSettings settings;
    settings.UserTemplate = "Member";
    settings.RandomPasswordLength = 8;
    settings.RandomPasswordChars = 1;
    // No count is set, so five users shows the default count; character set 1 yields digits only.
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 5);
    EXPECT_EQ(settings.UserTemplate, "Member$");
    ASSERT_EQ(users.count(), 5);
    for (int i = 0; i < 5; ++i) {
        const TUserList& u = users.at(i);
        EXPECT_EQ(u.User, "Member" + QByteArray::number(i));
        ASSERT_EQ(u.Password.size(), 8);
        for (const char c : u.Password) {
            EXPECT_TRUE(c >= '0' && c <= '9');
        }
        EXPECT_TRUE(u.Email.isEmpty() && u.FullName.isEmpty() && u.Notes.isEmpty());
    }
}

TEST_F(AutoCreateTest, ASecondRunWithTheSameTemplateAddsNobody) {
    AutoCreateSettings settings;
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 5);
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 0);
    EXPECT_EQ(users.count(), 5);
}

TEST_F(AutoCreateTest, NumberedConflictsAreSkippedAndTheNumberingGoesOn) {
    // User1 is used only as a password, yet it still blocks that name, while User3 blocks as a
    // name. Of the numbers 0 to 4, three new users remain.
    users.InsertUser({"x", "User1", {}, {}, {}});  // a password equal to a name
    users.InsertUser({"User3", "p", {}, {}, {}});
    AutoCreateSettings settings;
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 3);
    EXPECT_GE(users.findUser("User0"), 0);
    EXPECT_GE(users.findUser("User2"), 0);
    EXPECT_GE(users.findUser("User4"), 0);
    EXPECT_EQ(users.findUser("User1"), -1);
}

TEST_F(AutoCreateTest, CountOneWithTheDefaultTemplateAddsUser0) {
    AutoCreateSettings settings;
    settings.RandomUserCount = 1;
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 1);
    EXPECT_EQ(users.at(0).User, "User0");
}

TEST_F(AutoCreateTest, RandomNamesAreDrawnAgainOnAConflict) {
    // Find the first candidate name of the seed, then make it taken.
    AutoCreateSettings settings;
    settings.RandomUser = true;
    settings.RandomUserCount = 1;
    settings.RandomUserLength = 5;
    // A copy of the generator state predicts the first random name, which is then made a password
    // so the run must draw again.
    RandomGenerator probe(generator.state());
    const QByteArray firstName = RandomString(probe, 5, 0, 0);
    users.InsertUser({"someone", firstName, {}, {}, {}});
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 1);
    ASSERT_EQ(users.count(), 2);
    for (const TUserList& u : users.users()) {
        EXPECT_NE(u.User, firstName);
    }
}

TEST_F(AutoCreateTest, RandomNamesGiveUpWhenEveryNameIsTaken) {
    // Five digits give 100000 names; with every one taken no draw can pass.
    UserChainList taken;
    // Every five-digit name from 00000 to 99999 is taken, and character set 1 draws digits, so no
    // draw can be free.
    for (int i = 0; i < 100000; ++i) {
        taken.append({QByteArray::number(i).rightJustified(5, '0'), "pw", {}, {}, {}});
    }
    users.setUsers(taken);
    AutoCreateSettings settings;
    settings.RandomUser = true;
    settings.RandomUserCount = 3;
    settings.RandomUserLength = 5;
    settings.RandomUserChars = 1;
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 0);
    EXPECT_EQ(users.count(), 100000);
}

TEST_F(AutoCreateTest, CountAndLengthsAreLimitedToTheDialogRanges) {
    AutoCreateSettings settings;
    settings.RandomUser = true;
    settings.RandomUserCount = 100000;
    settings.RandomUserLength = 1;
    settings.RandomPasswordLength = 100000;
    // The count is cut to 4096 and written back to the settings; the name length of 1 is raised to
    // 5, and the password length is lowered to 255.
    EXPECT_EQ(autoCreateUsers(settings, users, generator), 4096);
    EXPECT_EQ(settings.RandomUserCount, 4096);
    EXPECT_EQ(users.at(0).User.size(), 5);
    EXPECT_EQ(users.at(0).Password.size(), 255);
}

}  // namespace

/*
 * Tests UserFinder, which walks a user list row by row looking for a text, either in one field or
 * in all fields joined, starting from a position set by open and going up or down. A hit returns
 * the row and moves the position on, wrapping past either end. A miss returns -1, shows "Search
 * string not found" and puts the position at the starting row for that direction.
 */
#include "base/UserInteraction.h"
#include "lists/FindUser.h"
#include "support/PinnedLocale.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::pinnedLocale;
using selvane::testing::ScriptedInteraction;

namespace {

// Each row holds user, password, email, full name and notes, as the field tests below read them.
// Row 3's password contains "anna", so a search over all fields hits that row.
const UserChainList kUsers{{"anna", "red", "anna@x", "Anna A", "likes tea"},
                           {"bob", "blue", "", "", ""},
                           {"xabcx", "green", "", "", "line\r\nabc"},
                           {"zed", "annabel", "", "", ""}};

class FindUserTest : public ::testing::Test {
protected:
    UserFinder finder{pinnedLocale()};
    ScriptedInteraction ui;
};

TEST_F(FindUserTest, AllFieldsAreJoinedWithoutASeparator) {
    // The end of "bob" and the start of "blue".
    EXPECT_EQ(finder.findNext(kUsers, {"bbl", FindField::AllFields, false, true}, ui), 1);
    // Limiting the search to the User field drops the join, so "bbl" is no longer found.
    EXPECT_EQ(finder.findNext(kUsers, {"bbl", FindField::User, false, true}, ui), -1);
}

TEST_F(FindUserTest, CaseRule) {
    // The third query value turns on case matching. With it off, "ABC" finds "xabcx"; with it on,
    // nothing matches and one message is shown.
    EXPECT_EQ(finder.findNext(kUsers, {"ABC", FindField::User, false, true}, ui), 2);
    finder.open(-1);
    EXPECT_EQ(finder.findNext(kUsers, {"ABC", FindField::User, true, true}, ui), -1);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(ui.messages[0].text, u"Search string not found"_s);
}

// The blanks around " anna " are dropped before matching: no joined row contains the text with its
// blanks, yet row 0 is found.
TEST_F(FindUserTest, DownFindsEachMatchThenMissesThenWrapsAround) {
    const FindQuery query{" anna ", FindField::AllFields, false, true};
    finder.open(-1);
    EXPECT_EQ(finder.findNext(kUsers, query, ui), 0);
    EXPECT_EQ(finder.findNext(kUsers, query, ui), 3);  // the password annabel
    EXPECT_EQ(finder.position(), 0);                  // past the last row: start again
    EXPECT_EQ(finder.findNext(kUsers, query, ui), 0);
    EXPECT_EQ(finder.findNext(kUsers, query, ui), 3);

    const FindQuery bob{"bob", FindField::User, false, true};
    // A miss ends the call without wrapping. From row 2 going down, "bob" is not found; only the
    // next call, now starting at row 0, finds row 1.
    finder.open(2);
    EXPECT_EQ(finder.findNext(kUsers, bob, ui), -1);
    EXPECT_EQ(finder.position(), 0);
    EXPECT_EQ(finder.findNext(kUsers, bob, ui), 1);
}

// Going up starts at the opened row itself, so open(3) finds row 3 first.
TEST_F(FindUserTest, UpWalksBackAndWrapsToTheLastRow) {
    const FindQuery query{"anna", FindField::AllFields, false, false};
    finder.open(3);
    EXPECT_EQ(finder.findNext(kUsers, query, ui), 3);
    EXPECT_EQ(finder.findNext(kUsers, query, ui), 0);
    EXPECT_EQ(finder.position(), 3);  // below the first row: the last
    finder.open(2);
    const FindQuery zed{"zed", FindField::User, false, false};
    EXPECT_EQ(finder.findNext(kUsers, zed, ui), -1);
    EXPECT_EQ(finder.position(), 3);
    EXPECT_EQ(finder.findNext(kUsers, zed, ui), 3);
}

TEST_F(FindUserTest, FieldChoiceLooksAtOneFieldOnly) {
    EXPECT_EQ(finder.findNext(kUsers, {"tea", FindField::Notes, false, true}, ui), 0);
    finder.open(-1);
    EXPECT_EQ(finder.findNext(kUsers, {"tea", FindField::FullName, false, true}, ui), -1);
    finder.open(-1);
    EXPECT_EQ(finder.findNext(kUsers, {"@x", FindField::Email, false, true}, ui), 0);
    finder.open(-1);
    EXPECT_EQ(finder.findNext(kUsers, {"green", FindField::Password, false, true}, ui), 2);
}

// With no rows, each direction misses at once and each call shows its own message.
TEST_F(FindUserTest, AnEmptyListReportsAMissInBothDirections) {
    EXPECT_EQ(finder.findNext({}, {"a", FindField::AllFields, false, true}, ui), -1);
    EXPECT_EQ(finder.findNext({}, {"a", FindField::AllFields, false, false}, ui), -1);
    EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(FindUserTest, AStartBeyondTheLastRowStartsAtTheFirst) {
    finder.open(40);
    EXPECT_EQ(finder.findNext(kUsers, {"anna", FindField::User, false, true}, ui), 0);
}

// canSearch refuses text made of blanks only.
TEST(FindUser, FindNextNeedsSomeTextBesidesBlanks) {
    EXPECT_FALSE(UserFinder::canSearch("  "));
    EXPECT_TRUE(UserFinder::canSearch(" a "));
}

}  // namespace

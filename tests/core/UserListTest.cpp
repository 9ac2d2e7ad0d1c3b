/*
 * Checks the user list model and the CSV code around it: sorted insertion under a pinned collation
 * locale, adding and editing with duplicate checks whose messages a scripted interaction records,
 * and row removal with the four table columns. Notes escaping, the CSV text that is written and
 * the parsing of single lines come next, followed by files saved and then loaded into a list. A
 * last table checks that users and extra passwords sort case twins the same way under two locales.
 */
#include "base/UserInteraction.h"
#include "lists/ExtraPasswords.h"
#include "lists/UserCsv.h"
#include "lists/UserList.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinting.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::pinnedLocale;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

// The aggregate order is name, password, email, full name, notes; the password defaults to "pw".
TUserList user(const char* name, const char* password = "pw", const char* email = "",
               const char* fullName = "", const char* notes = "") {
    return TUserList{name, password, email, fullName, notes};
}

QList<QByteArray> names(const UserList& list) {
    QList<QByteArray> result;
    for (const TUserList& u : list.users()) result.append(u.User);
    return result;
}

// The locale is set in the constructor, before any test inserts, because insertion order depends
// on it; ui records messages instead of showing them.
class UserListTest : public ::testing::Test {
protected:
    UserListTest() { list.setCollationLocale(pinnedLocale()); }
    UserList list;
    ScriptedInteraction ui;
};

// Inserted as B, b, A, a, the pinned locale gives a, A, b, B: names are ordered by letter, then
// lower case comes ahead of upper.
TEST_F(UserListTest, InsertKeepsLocaleOrderWithLowerCaseFirst) {
    for (const char* name : {"B", "b", "A", "a"}) list.InsertUser(user(name));
    EXPECT_EQ(names(list), (QList<QByteArray>{"a", "A", "b", "B"}));
}

// A new name equal to others goes after them: sam with password first lands at row 1 behind adam,
// and second and third follow in arrival order.
TEST_F(UserListTest, EqualNamesKeepTheOrderTheyCameIn) {
    list.InsertUser(user("sam", "first"));
    list.InsertUser(user("adam"));
    list.InsertUser(user("sam", "second"));
    list.InsertUser(user("sam", "third"));
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.at(1).Password, "first");
    EXPECT_EQ(list.at(2).Password, "second");
    EXPECT_EQ(list.at(3).Password, "third");
}

// After the rename the list is bob, carl, adam, which is no longer sorted. ben stops at bob and
// goes first; dan passes bob, carl and adam, none of which sorts after it, and goes last.
TEST_F(UserListTest, ARenameDoesNotMoveTheRowAndLaterInsertsWalkTheChain) {
    for (const char* name : {"bob", "carl", "zed"}) list.InsertUser(user(name));
    ASSERT_TRUE(list.editUser(2, user("adam"), ui));
    EXPECT_EQ(names(list), (QList<QByteArray>{"bob", "carl", "adam"}));
    // The walk stops at the first name that sorts after the new one.
    list.InsertUser(user("ben"));
    list.InsertUser(user("dan"));
    EXPECT_EQ(names(list), (QList<QByteArray>{"ben", "bob", "carl", "adam", "dan"}));
}

TEST_F(UserListTest, AddTrimsAndRefusesANameThatIsTaken) {
    // addUser returns the new row, here 0, and trims blanks, tabs and line breaks from every
    // field.
    EXPECT_EQ(list.addUser(user("  alice ", " pw\t", " a@x ", " Alice A ", "\r\nnote\r\n"), ui), 0);
    EXPECT_EQ(list.at(0), user("alice", "pw", "a@x", "Alice A", "note"));
    // Another letter case is another name.
    EXPECT_GE(list.addUser(user("Alice", "pw"), ui), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(ui.messages.isEmpty());

    // Same name, other password: refused, naming the row that has the name.
    const int aliceRow = list.findUser("alice");
    // Both adds are refused, with two messages: another password gets the text that names the row,
    // and the same password gets the "has existed" text.
    EXPECT_EQ(list.addUser(user("alice", "other"), ui), -1);
    EXPECT_EQ(list.addUser(user("alice", "pw"), ui), -1);
    EXPECT_EQ(list.count(), 2);
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages[0].text, u"The user name \"alice\" is on row %1 of the user list already: each user "
                                   u"needs a name of its own."_s.arg(aliceRow + 1));
    EXPECT_EQ(ui.messages[1].text, u"The User \"alice\" with same password has existed!"_s);
}

TEST_F(UserListTest, EditRefusesADuplicateOfAnotherUserButNotOfItself) {
    list.InsertUser(user("ann", "1"));
    list.InsertUser(user("bea", "2"));
    // Editing a row with its own name is no duplicate, so only the email changes.
    EXPECT_TRUE(list.editUser(0, user("ann", "1", "new@x"), ui));
    EXPECT_EQ(list.at(0).Email, "new@x");
    // Making row 1 a copy of ann with the same password is refused, and bea stays.
    EXPECT_FALSE(list.editUser(1, user("ann", "1"), ui));
    EXPECT_EQ(list.at(1).User, "bea");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"The User \"ann\" with same password has existed!"_s);
}

TEST_F(UserListTest, RemovesRowsAndShowsFourColumns) {
    for (const char* name : {"a", "b", "c", "d"}) list.InsertUser(user(name, "p", "e", "F"));
    int changes = 0;
    QObject::connect(&list, &UserList::usersChanged, [&] { ++changes; });
    // Row 3 given twice removes only one row: two rows go, and usersChanged is counted twice.
    list.removeUsers({3, 1, 3});
    EXPECT_EQ(names(list), (QList<QByteArray>{"a", "c"}));
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(list.columnCount(), 4);
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), u"Full Name"_s);
    EXPECT_EQ(list.data(list.index(1, 0)).toString(), u"c"_s);
    EXPECT_EQ(list.data(list.index(1, 3)).toString(), u"F"_s);
    // findUser matches letter case exactly, so "C" finds nothing.
    EXPECT_EQ(list.findUser("c"), 1);
    EXPECT_EQ(list.findUser("C"), -1);
}

// The note text, its escaped form, and what unescaping that form gives.
struct EscapeCase {
    QByteArray notes;
    QByteArray escaped;
    QByteArray readBack;
};

class NotesEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(NotesEscaping, OnlyLineBreaksAreEscaped) {
    EXPECT_EQ(EscapeNotes(GetParam().notes), GetParam().escaped);
    EXPECT_EQ(UnescapeNotes(GetParam().escaped), GetParam().readBack);
}

// Because escaping leaves backslashes alone, unescaping cannot tell a typed backslash-n from an
// escaped line feed. Only text without such a pair comes back exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, NotesEscaping,
    ::testing::Values(EscapeCase{"line one\r\nline two", "line one\\r\\nline two", "line one\r\nline two"},
                      EscapeCase{"a\rb\nc", "a\\rb\\nc", "a\rb\nc"},
                      EscapeCase{"quote \" comma , slash \\", "quote \" comma , slash \\",
                                 "quote \" comma , slash \\"},
                      // A backslash-n typed into a note comes back as a line break.
                      EscapeCase{"C:\\new", "C:\\new", "C:\new"}, EscapeCase{"", "", ""}));

// Every field is quoted and every row ends in CR LF. ann, with only a name and a password, gets
// two fields; bob, with notes alone, and cy get five, and bob's line break is written escaped.
TEST(UserCsv, WritesTwoFieldsOrFiveWithCrLf) {
    const UserChainList users{user("ann", "1"), user("bob", "2", "", "", "x\r\ny"),
                              user("cy", "3", "c@x", "Cy", "")};
    EXPECT_EQ(usersCsvText(users), QByteArray("\"ann\",\"1\"\r\n"
                                              "\"bob\",\"2\",\"\",\"\",\"x\\r\\ny\"\r\n"
                                              "\"cy\",\"3\",\"c@x\",\"Cy\",\"\"\r\n"));
}

struct CsvLineCase {
    QByteArray line;
    bool isUser;
    TUserList expected;
};

class UserCsvLine : public ::testing::TestWithParam<CsvLineCase> {};

TEST_P(UserCsvLine, ReadsQuotedFieldsAsCsvAndOtherLinesAtTheirCommas) {
    const std::optional<TUserList> parsed = parseUserCsvLine(GetParam().line);
    ASSERT_EQ(parsed.has_value(), GetParam().isUser);
    if (parsed) {
        EXPECT_EQ(*parsed, GetParam().expected);
    }
}

// A line needs a password field to be a user, though an empty quoted one will do. "ann", gives
// none, while an empty name is accepted. A trailing comma is ignored, and a quote left unclosed in
// the last field is read as text.
INSTANTIATE_TEST_SUITE_P(
    Table, UserCsvLine,
    ::testing::Values(
        CsvLineCase{"\"ann\",\"1\"", true, user("ann", "1")},
        CsvLineCase{"ann,secret", true, user("ann", "secret")},
        CsvLineCase{"\"ann\"", false, {}}, CsvLineCase{"\"ann\",", false, {}},
        CsvLineCase{"", false, {}},
        CsvLineCase{"\"a\",\"b\",\"e\",\"Doe, John\",\"n\"", true, user("a", "b", "e", "Doe, John", "n")},
        CsvLineCase{"\"a\",\"say \"\"hi\"\"\"", true, user("a", "say \"hi\"")},
        CsvLineCase{"\"a\",\"b\",\"\",\"\",\"x, y\\r\\nz\"", true, user("a", "b", "", "", "x, y\r\nz")},
        CsvLineCase{",pw", true, user("", "pw")},
        CsvLineCase{"\"\",\"\"", true, user("", "")},
        CsvLineCase{"a,b,", true, user("a", "b")},
        CsvLineCase{"\"x\",\"", true, user("x", "\"")}));

// saveCsv then loadCsv returns the count read and the same users, notes with line breaks included.
TEST_F(UserListTest, CsvFilesRoundTripAndLoadingAddsToTheList) {
    TempDir dir;
    list.InsertUser(user("zoe", "z"));
    list.InsertUser(user("amy", "a", "amy@x", "Amy", "two\r\nlines"));
    const QString path = dir.filePath(u"users.csv"_s);
    ASSERT_TRUE(list.saveCsv(path).ok());

    // This list is given the same pinned locale, so its order can equal the saved list's.
    UserList loaded;
    loaded.setCollationLocale(pinnedLocale());
    ASSERT_EQ(loaded.loadCsv(path).value(), 2);
    EXPECT_EQ(loaded.users(), list.users());
    // Loaded again, its names are taken already: nothing of it is added.
    const Result<int> again = loaded.loadCsv(path);
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.errorMessage().contains(u"user 1 of the file, \"amy\", is on row 1 of the user list already"_s))
        << again.errorMessage().toStdString();
    EXPECT_EQ(names(loaded), (QList<QByteArray>{"amy", "zoe"}));
    // Other users are added to those present.
    const QString more = dir.filePath(u"more.csv"_s);
    UserList others;
    others.InsertUser(user("bea", "b"));
    ASSERT_TRUE(others.saveCsv(more).ok());
    // One new user is added and sorted between the ones already present.
    ASSERT_EQ(loaded.loadCsv(more).value(), 1);
    EXPECT_EQ(names(loaded), (QList<QByteArray>{"amy", "bea", "zoe"}));
}

// The message is the fixed text plus the path, and the list keeps its one user.
TEST_F(UserListTest, AMissingCsvFileSaysSoAndChangesNothing) {
    TempDir dir;
    list.InsertUser(user("a"));
    const QString missing = dir.filePath(u"none.csv"_s);
    const Result<int> loaded = list.loadCsv(missing);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.errorMessage(), u"Cannot open file "_s + missing);
    EXPECT_EQ(list.count(), 1);
}

}  // namespace

namespace {

// Users and extra passwords keep case twins side by side under every locale;
// the C locale alone would rank by code points (Alice, User0, alice).
struct TwinOrderCase {
    const char* locale;
    QList<QByteArray> expected;
};

class CaseTwinOrder : public ::testing::TestWithParam<TwinOrderCase> {};

// The same four names go into both containers, and both must give the same order.
TEST_P(CaseTwinOrder, UsersAndExtraPasswordsKeepCaseTwinsTogether) {
    const TwinOrderCase& c = GetParam();
    const QLocale locale(QString::fromLatin1(c.locale));
    UserList users;
    users.setCollationLocale(locale);
    ExtraPasswords passwords;
    passwords.setCollationLocale(locale);
    for (const char* text : {"User0", "alice", "Alice", "bob"}) {
        users.InsertUser(user(text));
        passwords.insert(ExtraPassword{text, {}});
    }
    QList<QByteArray> passwordOrder;
    for (const ExtraPassword& e : passwords.entries()) passwordOrder.append(e.Password);
    EXPECT_EQ(names(users), c.expected);
    EXPECT_EQ(passwordOrder, c.expected);
}

// Under C the twins stay together with upper case first; under en_US lower case comes first. In
// both, User0 sorts after bob.
INSTANTIATE_TEST_SUITE_P(
    Locales, CaseTwinOrder,
    ::testing::Values(TwinOrderCase{"C", {"Alice", "alice", "bob", "User0"}},
                      TwinOrderCase{"en_US", {"alice", "Alice", "bob", "User0"}}));

}  // namespace

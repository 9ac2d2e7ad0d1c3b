/*
 * Tests the project file: SaveProject writes the options, a FileList and a UserList as INI-style
 * text with CRLF line ends, and LoadProject reads them back, replacing whatever the target lists
 * held and reporting trouble through a ScriptedInteraction. The fixture gives each test a TempDir
 * with an InstallFolder rooted in it. It also pins the collation locale of both lists, so their
 * sorted order does not depend on the machine. A table-driven suite checks parseProjectUserValue
 * and projectUserValue, the codec for one user's value, on its own. A last test follows
 * ProjectState's file name, modified flag and title signals.
 */
#include "base/UserInteraction.h"
#include "lists/FileList.h"
#include <QFile>

#include "lists/UserList.h"
#include "store/ProjectFile.h"
#include "store/ProjectState.h"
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

// Shared state for the save and load tests; each test gets a fresh instance and so an empty
// folder.
class ProjectFileTest : public ::testing::Test {
protected:
    // dir is declared before install, and members are built in declaration order, so dir.path()
    // already names a real folder here.
    ProjectFileTest() : install(dir.path()) {
        // The lists keep their entries in collation order, as the byte-exact test below shows, so
        // the locale is fixed to make that order repeatable.
        files.setCollationLocale(pinnedLocale());
        users.setCollationLocale(pinnedLocale());
    }
    TempDir dir;
    InstallFolder install;
    FileList files;
    UserList users;
    ScriptedInteraction ui;
};

// Every option group gets a non-default value, and one user's notes hold both CRLF and a comma, so
// equality after loading shows each field survived the text format.
TEST_F(ProjectFileTest, OptionsFilesAndUsersRoundTrip) {
    OptionSettings options;
    options.lock.SingleMode = true;
    options.lock.SinglePassword = "open sesame";
    options.lock.ExtraPasswords = {{"two", "second"}};
    options.lock.CookieDays = 12;
    options.autoCreate.UserTemplate = "Member$";
    options.lock.Encryption = kEncryptionStrong;
    options.lock.StrongIterations = 200000;
    // The salt has exactly kStrongSaltSize bytes, the size the strong encryption setting carries.
    options.lock.StrongSalt = QByteArray(kStrongSaltSize, '\x5a');
    files.addAll({u"/site/b.htm"_s, u"/site/A.html"_s, u"/site/c.php"_s});
    users.InsertUser({"zoe", "z1", {}, {}, {}});
    users.InsertUser({"amy", "a1", "amy@x", "Amy Doe", "first line\r\nsecond, line"});
    users.InsertUser({"bob", "b1", {}, {}, "just notes"});

    const QString path = dir.filePath(u"site.prj"_s);
    ASSERT_TRUE(SaveProject(path, options, files, users).ok());

    OptionSettings loadedOptions;
    FileList loadedFiles;
    loadedFiles.setCollationLocale(pinnedLocale());
    UserList loadedUsers;
    loadedUsers.setCollationLocale(pinnedLocale());
    // A user already in the target list: if LoadProject appended instead of replacing, "old" would
    // remain and the comparison below would fail.
    loadedUsers.InsertUser({"old", "x", {}, {}, {}});
    ASSERT_TRUE(LoadProject(path, loadedOptions, loadedFiles, loadedUsers, install, ui));
    // A clean load shows no message at all.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(loadedOptions, options);
    EXPECT_EQ(loadedFiles.paths(), files.paths());
    EXPECT_EQ(loadedUsers.users(), users.users());
}

// A project holds passwords in clear: a new one is its owner's alone; one that
// exists keeps the mode its owner gave it.
TEST_F(ProjectFileTest, ANewProjectIsReadableByItsOwnerOnlyAndAnOldOneKeepsItsMode) {
    const QString path = dir.filePath(u"new.prj"_s);
    ASSERT_TRUE(SaveProject(path, OptionSettings{}, files, users).ok());
    // Qt reports the current user's flags as well as the owner's, and the test's user owns the
    // file, so both pairs appear for an owner-only mode.
    const auto ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    EXPECT_EQ(QFile::permissions(path), ownerOnly);
    const auto shared = ownerOnly | QFile::ReadGroup;
    // Widening the mode and saving again checks that a rewrite keeps the mode found on disk
    // instead of setting owner-only again.
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    ASSERT_TRUE(SaveProject(path, OptionSettings{}, files, users).ok());
    EXPECT_EQ(QFile::permissions(path), shared);
}

// Pins the exact bytes, so any change to key names, quoting or blank lines shows up here.
TEST_F(ProjectFileTest, TheFileHoldsTheSectionsInOrderWithShortAndLongUserForms) {
    files.addAll({u"/w/b.htm"_s, u"/w/a.htm"_s});
    users.InsertUser({"ann", "pw", {}, {}, {}});
    users.InsertUser({"bea", "pw", {}, {}, "l1\r\nl2"});
    const QString path = dir.filePath(u"p.prj"_s);
    ASSERT_TRUE(SaveProject(path, OptionSettings{}, files, users).ok());
    const QByteArray text = TempDir::read(path);
    // The options section comes first and opens with SingleMode, written as 0 for default options.
    EXPECT_TRUE(text.startsWith("[SELVANE]\r\nSingleMode=0\r\n"));
    // Each section ends with a blank line. Files come out sorted and numbered from FILE0. ann,
    // with only a name and password, gets the two-field form. bea's notes force all five fields,
    // with the empty ones written as "" and her CRLF stored as the four characters \r\n so the
    // value stays on one line.
    EXPECT_TRUE(text.endsWith("\r\n\r\n[FILELIST]\r\nFILE0=/w/a.htm\r\nFILE1=/w/b.htm\r\n\r\n"
                              "[USERLIST]\r\nUSER0=\"\"ann\",\"pw\"\"\r\n"
                              "USER1=\"\"bea\",\"pw\",\"\",\"\",\"l1\\r\\nl2\"\"\r\n\r\n"))
        << text.toStdString();
}

// Empty lists write no FILELIST or USERLIST section at all. Loading such a file must still clear
// lists that hold entries: a missing section means empty, not "keep what is there".
TEST_F(ProjectFileTest, AProjectWithoutFilesAndUsersHasOnlyTheOptionsAndEmptiesBothLists) {
    const QString path = dir.filePath(u"empty.prj"_s);
    ASSERT_TRUE(SaveProject(path, OptionSettings{}, files, users).ok());
    const IniFile ini = IniFile::parse(TempDir::read(path));
    ASSERT_EQ(ini.sections().size(), 1);
    EXPECT_EQ(ini.sections()[0].name, "SELVANE");

    files.add(u"/x.htm"_s);
    users.InsertUser({"u", "p", {}, {}, {}});
    OptionSettings options;
    ASSERT_TRUE(LoadProject(path, options, files, users, install, ui));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(users.isEmpty());
}

// Even when the file cannot be found, the lists are emptied, while the options keep their earlier
// values (CookieDays stays 7).
TEST_F(ProjectFileTest, AMissingProjectSaysConfigFileNotFoundAndEmptiesTheLists) {
    files.add(u"/x.htm"_s);
    users.InsertUser({"u", "p", {}, {}, {}});
    OptionSettings options;
    options.lock.CookieDays = 7;
    const QString missing = dir.filePath(u"gone.prj"_s);
    EXPECT_FALSE(LoadProject(missing, options, files, users, install, ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"Config File Not Found: "_s + missing);
    EXPECT_EQ(options.lock.CookieDays, 7);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(users.isEmpty());
}

// The expected list shows how entries are read. The key X is read although it is not named FILEn.
// The empty FILE3 is kept as "". /w/a.htm is dropped as another spelling of /w/A.htm, which came
// first in the file. file0, a second spelling of an earlier key, adds nothing.
TEST_F(ProjectFileTest, FileEntriesAreReadInFileOrderThroughTheListRules) {
    const QString path = dir.write(u"p.prj"_s,
                                   "[SELVANE]\r\n\r\n[FILELIST]\r\nFILE0=/w/b.htm\r\nX=/w/A.htm\r\n"
                                   "FILE2=/w/a.htm\r\nFILE3=\r\nfile0=/w/dup.htm\r\n");
    OptionSettings options;
    ASSERT_TRUE(LoadProject(path, options, files, users, install, ui));
    EXPECT_EQ(files.paths(), (QStringList{u""_s, u"/w/A.htm"_s, u"/w/b.htm"_s}));
}

// One row: the raw value bytes, whether they should parse as a user, and the five fields expected
// when they do.
struct UserValueCase {
    QByteArray value;
    bool isUser;
    TUserList expected;
};

class ProjectUserValue : public ::testing::TestWithParam<UserValueCase> {};

// parseProjectUserValue gives no value for text that is not a user, so has_value is compared with
// isUser before the fields are checked.
TEST_P(ProjectUserValue, ParsesWithTheFormatsQuirks) {
    const std::optional<TUserList> parsed = parseProjectUserValue(GetParam().value);
    ASSERT_EQ(parsed.has_value(), GetParam().isUser) << GetParam().value.toStdString();
    if (parsed) {
        EXPECT_EQ(*parsed, GetParam().expected);
    }
}

// By these rows, a value needs at least a name and a password: "ab", an empty value and ""ann""
// fail, while ""ann","" passes with an empty password. Seven commas give four empty fields and ","
// as notes, because text past the fifth field stays in the notes.
INSTANTIATE_TEST_SUITE_P(
    Table, ProjectUserValue,
    ::testing::Values(
        UserValueCase{"\"\"ann\",\"pw\"\"", true, {"ann", "pw", {}, {}, {}}},
        UserValueCase{"\"\"a\",\"b\",\"e@x\",\"Full\",\"n1\\r\\nn2\"\"", true,
                      {"a", "b", "e@x", "Full", "n1\r\nn2"}},
        // A comma inside a quoted field stays in it.
        UserValueCase{"\"\"ann,lee\",\"pw\",\"e\",\"F\",\"n\"\"", true, {"ann,lee", "pw", "e", "F", "n"}},
        // A quote written as it stood by earlier versions is no CSV: split
        // at the commas as then.
        UserValueCase{"\"\"ann\",\"p\"w\"\"", true, {"ann", "p\"w", {}, {}, {}}},
        // A comma in the notes survives.
        UserValueCase{"\"\"a\",\"b\",\"\",\"\",\"x, y, z\"\"", true, {"a", "b", {}, {}, "x, y, z"}},
        // Three characters: each one-character field becomes empty.
        UserValueCase{"a,b", true, {{}, {}, {}, {}, {}}},
        UserValueCase{"ab", false, {}}, UserValueCase{"", false, {}},
        UserValueCase{"\"\"ann\"\"", false, {}}, UserValueCase{"\"\"ann\",\"\"", true, {"ann", {}, {}, {}, {}}},
        UserValueCase{"\"ann\",", false, {}}, UserValueCase{"\"\"\"", false, {}},
        UserValueCase{",,,,,,,", true, {{}, {}, {}, {}, ","}}));

// The five-field form is written as soon as email, full name or notes is non-empty, and a lone LF
// in the notes is escaped as \n.
TEST(ProjectUserValue, ShortFormUnlessThereIsMoreThanNameAndPassword) {
    EXPECT_EQ(projectUserValue({"u", "p", {}, {}, {}}), "\"\"u\",\"p\"\"");
    EXPECT_EQ(projectUserValue({"u", "p", {}, "F", {}}), "\"\"u\",\"p\",\"\",\"F\",\"\"\"");
    EXPECT_EQ(projectUserValue({"u", "p", "e", {}, "a\nb"}), "\"\"u\",\"p\",\"e\",\"\",\"a\\nb\"\"");
}

// Two markModified calls emit true only once. setFile clears the flag (false) and emits the new
// title. setUntitled emits only a title, because the flag is already false. markModified changes
// no title.
TEST(ProjectState, TracksFileNameModifiedFlagAndTitle) {
    ProjectState state;
    QList<bool> modified;
    QStringList titles;
    QObject::connect(&state, &ProjectState::modifiedChanged, [&](bool m) { modified.append(m); });
    QObject::connect(&state, &ProjectState::titleChanged, [&](const QString& t) { titles.append(t); });

    EXPECT_EQ(state.title(), u"Selvane  -  [Untitled]"_s);
    EXPECT_FALSE(state.hasFileName());
    state.markModified();
    state.markModified();
    state.setFile(u"/p/site.prj"_s);
    EXPECT_TRUE(state.hasFileName());
    EXPECT_FALSE(state.isModified());
    EXPECT_EQ(state.path(), u"/p/site.prj"_s);
    state.setUntitled();
    EXPECT_TRUE(state.path().isEmpty());
    EXPECT_EQ(modified, (QList<bool>{true, false}));
    EXPECT_EQ(titles, (QStringList{u"Selvane  -  [/p/site.prj]"_s, u"Selvane  -  [Untitled]"_s}));
}

}  // namespace

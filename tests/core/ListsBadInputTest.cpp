/*
 * Each list reader is fed a file that has readable entries on both sides of a block of damaged
 * bytes, and the tests check what survives. The readers covered are project files, user and
 * password CSV files, file lists and the template ini. The four inputs come from badInputs and run
 * through every parameterized test. When an input holds a zero byte, holdsZeroBytes makes the test
 * expect the whole file to be refused, with an error naming its path and nothing loaded. Otherwise
 * the entries on both sides of the damage must be read. Two further tests cut a serialized
 * project, or one user value, at many points and check that only what stood before the cut is
 * taken.
 */
#include "lists/ExtraPasswords.h"
#include "lists/FileList.h"
#include "lists/FileListFile.h"
#include "lists/RandomString.h"
#include "lists/UserCsv.h"
#include "lists/UserList.h"
#include "store/ProjectFile.h"
#include "store/TemplateIni.h"
#include "support/PinnedLocale.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::pinnedLocale;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

// The seed is fixed, so each run sees the same bytes. Every byte is drawn with below(256), so any
// byte value can turn up.
QByteArray binaryNoise(int size, quint32 seed) {
    RandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(generator.below(256));
    return bytes;
}

// A single line of 10 * 1024 * 1024 = 10,485,760 bytes with no line break, for readers that read
// line by line.
const QByteArray kHugeLine(10 * 1024 * 1024, 'x');
// Empty quoted fields, doubled quotes, lone commas and CRLF breaks inside quotes. It ends in a
// quote that is never closed.
const QByteArray kQuotesAndCommas = "\"\",,\"\"\",\",\"\"\r\n,,,,,,\r\n\"\"\"\"\r\n\",\"\r\n\",\r\n,\"";

// What every reader must survive, each with readable entries around it.
struct BadInput {
    const char* name;
    QByteArray bytes;
};

// The names become the test name suffixes through the lambda at the instantiation below.
// binaryWithNuls puts 4096 zero bytes before its noise, so it always takes the refused branch.
std::vector<BadInput> badInputs() {
    return {{"binary", binaryNoise(64 * 1024, 7)},
            {"binaryWithNuls", QByteArray(4096, '\0') + binaryNoise(512, 9)},
            {"hugeLine", kHugeLine},
            {"quotesAndCommas", kQuotesAndCommas}};
}

// Bytes no 8-bit text file holds: such a file is refused as a whole, by name.
bool holdsZeroBytes(const QByteArray& bytes) {
    return bytes.contains('\0');
}

class ListsBadInput : public ::testing::TestWithParam<BadInput> {
protected:
    // Decides from the whole parameter which of the two outcomes the parameterized tests expect.
    bool refused() const { return holdsZeroBytes(GetParam().bytes); }

    TempDir dir;
    ScriptedInteraction ui;
};

TEST_P(ListsBadInput, ProjectFilesKeepTheirReadableEntries) {
    // The USER0 value is a quoted CSV pair wrapped in one more pair of quotes, which is how the
    // project writes a user.
    const QByteArray good = "[SELVANE]\r\nCookieDays=9\r\n\r\n[FILELIST]\r\nFILE0=/w/good.htm\r\n"
                            "\r\n[USERLIST]\r\nUSER0=\"\"ann\",\"pw\"\"\r\n";
    // USER9 comes after the damage, so a reader that stopped at the first bad line would lose zed.
    const QByteArray text = good + GetParam().bytes + "\r\nUSER9=\"\"zed\",\"z\"\"\r\n";
    const QString path = dir.write(u"bad.prj"_s, text);
    OptionSettings options;
    FileList files;
    files.setCollationLocale(pinnedLocale());
    UserList users;
    users.setCollationLocale(pinnedLocale());
    const bool loaded = LoadProject(path, options, files, users, InstallFolder(dir.path()), ui);
    if (refused()) {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(files.count(), 0);
        EXPECT_EQ(users.count(), 0);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].text.contains(path + u" is UTF-16 text or holds zero bytes"));
        return;
    }
    EXPECT_TRUE(loaded);
    EXPECT_EQ(options.lock.CookieDays, 9);
    EXPECT_TRUE(files.contains(u"/w/good.htm"_s));
    EXPECT_GE(users.findUser("ann"), 0);
    EXPECT_GE(users.findUser("zed"), 0);
}

// The project is serialized, cut at every 7th byte and at its full length, and each cut gets the
// first 64 bad bytes appended. The counters make sure that at least one cut left the file list,
// and at least one left the user, whole.
TEST_P(ListsBadInput, TruncatedProjectFilesKeepWhatCameBeforeTheCut) {
    OptionSettings options;
    options.lock.ExtraPasswords = {{"x", "y"}};
    FileList files;
    files.addAll({u"/a.htm"_s, u"/b.htm"_s});
    UserList users;
    users.InsertUser({"u", "p", "e", "f", "n\r\n"});
    // The notes field holds a CRLF, so a cut can fall inside a value that spans what looks like
    // two lines.
    const QByteArray whole = projectIni(options, files.paths(), users.users()).serialize();
    const QByteArray userLine = "USER0=" + projectUserValue(users.users().constFirst()) + "\r\n";
    // Guards the kept.contains(userLine) check below: if the writer formatted the line
    // differently, that check would never match.
    ASSERT_TRUE(whole.contains(userLine));
    QList<qsizetype> cuts;
    for (qsizetype cut = 0; cut < whole.size(); cut += 7) cuts.append(cut);
    cuts.append(whole.size());  // nothing cut, the bad bytes after the last line
    int wholeFileLists = 0;
    int wholeUsers = 0;
    for (const qsizetype cut : cuts) {
        const QByteArray kept = whole.left(cut);
        const QByteArray damage = GetParam().bytes.left(64);
        const QString path = dir.write(u"cut.prj"_s, kept + damage);
        OptionSettings loaded;
        // files and users still hold the entries set up above. A refused load must leave them
        // empty, not keep the earlier entries.
        if (holdsZeroBytes(damage)) {
            EXPECT_FALSE(LoadProject(path, loaded, files, users, InstallFolder(dir.path()), ui));
            EXPECT_EQ(files.count(), 0);
            EXPECT_EQ(users.count(), 0);
            continue;
        }
        EXPECT_TRUE(LoadProject(path, loaded, files, users, InstallFolder(dir.path()), ui));
        // Whatever the cut took, what was whole before it is read in full.
        if (kept.contains("FILE1=/b.htm\r\n")) {
            ++wholeFileLists;
            EXPECT_EQ(files.paths(), (QStringList{u"/a.htm"_s, u"/b.htm"_s})) << "cut at " << cut;
        }
        if (kept.contains(userLine)) {
            ++wholeUsers;
            ASSERT_EQ(users.count(), 1) << "cut at " << cut;
            EXPECT_EQ(users.users().constFirst().Notes, QByteArray("n\r\n"));
        }
        // A cut inside the user value may drop it or give a partial user, but never more than one.
        EXPECT_LE(users.count(), 1);
    }
    // For binaryWithNuls the first 64 bytes are all zero, so every cut was refused and no counter
    // could rise.
    if (!holdsZeroBytes(GetParam().bytes.left(64))) {
        EXPECT_GT(wholeFileLists, 0);
        EXPECT_GT(wholeUsers, 0);
    }
}

TEST_P(ListsBadInput, UserCsvFilesKeepTheirReadableLines) {
    const QString path = dir.write(
        u"bad.csv"_s, "\"ann\",\"1\"\r\n" + GetParam().bytes + "\r\n\"zed\",\"2\"\r\n");
    UserList users;
    users.setCollationLocale(pinnedLocale());
    const Result<int> loaded = users.loadCsv(path);
    if (refused()) {
        ASSERT_FALSE(loaded.ok());
        EXPECT_TRUE(loaded.errorMessage().contains(path));
        EXPECT_EQ(users.count(), 0);
        return;
    }
    ASSERT_TRUE(loaded.ok());
    EXPECT_GE(users.findUser("ann"), 0);
    EXPECT_GE(users.findUser("zed"), 0);
    // What was read is written and read back the same.
    const QString again = dir.filePath(u"again.csv"_s);
    ASSERT_TRUE(users.saveCsv(again).ok());
    UserList reloaded;
    reloaded.setCollationLocale(pinnedLocale());
    ASSERT_TRUE(reloaded.loadCsv(again).ok());
    EXPECT_GE(reloaded.findUser("ann"), 0);
}

TEST_P(ListsBadInput, PasswordCsvFilesKeepTheirReadableLines) {
    // "one" has a password and no description, and "two" has a description as well, so both line
    // shapes are checked.
    const QString path =
        dir.write(u"bad.csv"_s, "\"one\"\r\n" + GetParam().bytes + "\r\n\"two\",\"d\"\r\n");
    ExtraPasswords list;
    list.setCollationLocale(pinnedLocale());
    const Result<int> imported = list.importCsv(path);
    if (refused()) {
        ASSERT_FALSE(imported.ok());
        EXPECT_TRUE(imported.errorMessage().contains(path));
        EXPECT_EQ(list.count(), 0);
        return;
    }
    ASSERT_TRUE(imported.ok());
    bool one = false;
    bool two = false;
    for (const ExtraPassword& e : list.entries()) {
        one = one || e.Password == "one";
        two = two || (e.Password == "two" && e.Description == "d");
    }
    EXPECT_TRUE(one && two);
}

TEST_P(ListsBadInput, ListFilesKeepTheirReadableLines) {
    const QString path =
        dir.write(u"bad.lst"_s, "/w/a.htm\r\n" + GetParam().bytes + "\r\n/w/z.htm\r\n");
    FileList files;
    files.setCollationLocale(pinnedLocale());
    const Result<void> loaded = loadFileList(path, files);
    if (refused()) {
        ASSERT_FALSE(loaded.ok());
        EXPECT_TRUE(loaded.errorMessage().contains(path));
        EXPECT_EQ(files.count(), 0);
        return;
    }
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(files.contains(u"/w/a.htm"_s));
    EXPECT_TRUE(files.contains(u"/w/z.htm"_s));
}

// Single0 comes before the damage and Multi0 after it. Only Single0's name is compared exactly.
TEST_P(ListsBadInput, TemplateIniKeepsTheSectionsBeforeTheDamage) {
    dir.write(u"template.ini"_s,
              "[Single0]\r\nName=Good\r\nFile=/t/good.htm\r\n\r\n" + GetParam().bytes +
                  "\r\n[Multi0]\r\nName=M\r\nFile=/t/m.htm\r\n");
    TemplateLists lists;
    lists.load(InstallFolder(dir.path()));
    if (refused()) {
        // Not read at all: the lists hold what the (missing) folders hold.
        EXPECT_EQ(lists.single().count(), 0);
        EXPECT_EQ(lists.multi().count(), 0);
        return;
    }
    ASSERT_GE(lists.single().count(), 1);
    EXPECT_EQ(lists.single().entries()[0].name, u"Good"_s);
    ASSERT_GE(lists.multi().count(), 1);
}

// ValuesIn evaluates badInputs once, when the tests are registered, so the 64 KiB and 10 MiB
// buffers are built a single time.
INSTANTIATE_TEST_SUITE_P(Inputs, ListsBadInput, ::testing::ValuesIn(badInputs()),
                         [](const ::testing::TestParamInfo<BadInput>& param) {
                             return std::string(param.param.name);
                         });

// Every prefix of the value, from empty to whole, goes through both the project parser and the CSV
// parser. The fields hold commas, quotes, a CRLF and a backslash, so a cut can land inside quoting
// or escaping.
TEST(ListsBadInput, EveryPrefixOfAUserValueIsRefusedOrReadFromItself) {
    const QByteArray value = projectUserValue({"a,b", "p\"q", "e,", ",f", "n\r\n,\\r"});
    // A cut value is refused or gives fields taken from what is left of it
    // (as they stand, or as CSV writes them, quotes doubled).
    const auto fieldsFromInput = [](const std::optional<TUserList>& user, const QByteArray& input) {
        // A refused prefix (nullopt) passes. Notes are not compared, so only the four fields
        // listed below must come from the input.
        if (!user) return true;
        for (const QByteArray* field : {&user->User, &user->Password, &user->Email, &user->FullName}) {
            QByteArray written = *field;
            written.replace("\"", "\"\"");
            if (!input.contains(*field) && !input.contains(written)) return false;
        }
        return true;
    };
    for (qsizetype cut = 0; cut <= value.size(); ++cut) {
        const QByteArray input = value.left(cut);
        EXPECT_TRUE(fieldsFromInput(parseProjectUserValue(input), input)) << input.constData();
        EXPECT_TRUE(fieldsFromInput(parseUserCsvLine(input), input)) << input.constData();
    }
}

}  // namespace

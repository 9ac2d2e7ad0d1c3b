// Input from outside read strictly: user lists as real CSV, backups and pages
// that are not what they seem, hostile strong pages, oversized password files,
// and file names built to fool a terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "cli/CliApp.h"
#include "engine/LockSettings.h"
#include "jobs/VerifyPage.h"
#include "lists/UserCsv.h"
#include "store/ProjectFile.h"
#include "support/CliSandbox.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::installTemplates;
using selvane::testing::TempDir;

namespace {

// Adds an options file that sets StrongIterations to 100000 in CR LF lines. The strong locks below
// use it, and that count shows up in the locked page as "iterations":100000.
class UntrustedInput : public selvane::testing::CliSandbox {
protected:
    void SetUp() override {
        CliSandbox::SetUp();
        fastOptions =
            dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    }

    // Also handed to verify as a password file, where its text is not the password.
    QString fastOptions;
};

// One row of the user list table: a CSV file and what comes of it.
struct CsvCase {
    // Label for the printed parameter and, once made safe, for the test name.
    const char* what;
    QByteArray csv;
    // "name=password" for each user read, in order; empty when refused.
    QList<QByteArray> users;
    // Part of the refusal, when refused.
    const char* message = "";
    // User names ignore letter case.
    bool ignoreCase = false;
};

// gtest prints a failing parameter with this, so only the label appears and not the raw bytes.
void PrintTo(const CsvCase& row, std::ostream* os) {
    *os << row.what;
}

class UserCsvFiles : public ::testing::TestWithParam<CsvCase> {};

// Flattens each user to name=password so that a whole list compares in one EXPECT_EQ; the other
// fields are not compared.
QList<QByteArray> usersOf(const UserChainList& users) {
    QList<QByteArray> read;
    for (const TUserList& user : users)
        read.append(user.User + '=' + user.Password);
    return read;
}

// An empty users list in the row means a refusal is expected. The message is matched by
// containment, so the table holds only its telling part.
TEST_P(UserCsvFiles, AreReadAsCsvOrRefusedWithTheLine) {
    const CsvCase& row = GetParam();
    const Result<UserChainList> users = readUsersCsvStrict(row.csv, row.ignoreCase);
    if (row.users.isEmpty()) {
        ASSERT_FALSE(users.ok()) << usersOf(*users).join('|').constData();
        EXPECT_TRUE(users.errorMessage().contains(QString::fromUtf8(row.message)))
            << users.errorMessage().toStdString();
    } else {
        ASSERT_TRUE(users.ok()) << users.errorMessage().toStdString();
        EXPECT_EQ(usersOf(*users), row.users);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserCsvFiles,
    ::testing::Values(
        CsvCase{"plain rows", "ann,pw1\r\nbob,pw2\r\n", {"ann=pw1", "bob=pw2"}},
        CsvCase{"a header row is no user", "user,password\nann,pw\n", {"ann=pw"}},
        CsvCase{
            "a header gives the order", "Password,Name,Email\npw,ann,a@example.org\n", {"ann=pw"}},
        CsvCase{"a comma inside quotes", "\"ann\",\"pa,ss\"\n", {"ann=pa,ss"}},
        CsvCase{"doubled quotes", "\"ann\",\"say \"\"hi\"\"\"\n", {"ann=say \"hi\""}},
        CsvCase{"a quoted line break in the notes",
                "\"ann\",\"pw\",\"\",\"Ann\",\"one\r\ntwo\"\r\nbob,pw2\r\n",
                {"ann=pw", "bob=pw2"}},
        CsvCase{"blanks after the commas", "ann, pw\n\"bob\" , \"p w\"\n", {"ann=pw", "bob=p w"}},
        CsvCase{"a byte-order mark, CR LF and no last break",
                "\xEF\xBB\xBF"
                "ann,pw\r\nbob,pw2",
                {"ann=pw", "bob=pw2"}},
        CsvCase{"blank lines are no rows", "\r\nann,pw\r\n\r\n", {"ann=pw"}},
        CsvCase{"no name", ",pw\nbob,pw2\n", {}, "line 1: no user name"},
        CsvCase{"no password", "ann,pw\nbob,\n", {}, "line 2: no password for the user bob"},
        CsvCase{"no password column at all", "ann\n", {}, "line 1: no password for the user ann"},
        CsvCase{"a name twice", "ann,a\nann,b\n", {}, "line 2: the user ann is on line 1 already"},
        CsvCase{"a name twice, case ignored", " ann ,a\nann,b\n", {}, "line 2: the user ann is on line 1 already", true},
        CsvCase{"two spellings, case ignored",
                "bob,a\nann,c\nBob,b\n",
                {},
                "line 3: the user Bob is on line 1 already (as \"bob\", the same name when letter case is ignored)",
                true},
        CsvCase{"two spellings beyond ASCII, case ignored",
                "\"\xC3\x84rger\",a\n\"\xC3\xA4rger\",b\n",
                {},
                "line 2: the user \xC3\xA4rger is on line 1 already",
                true},
        CsvCase{"two spellings, case respected", "bob,a\nBob,b\n", {"bob=a", "Bob=b"}},
        CsvCase{"a quote never closed",
                "ann,pw\n\"bob,pw\n",
                {},
                "line 2: a quote that is never closed"},
        CsvCase{"a quote inside a bare field", "an\"n,pw\n", {}, "line 1: a quote inside a field"},
        CsvCase{"text after a closing quote",
                "\"ann\"x,pw\n",
                {},
                "line 1: text after the closing quote"},
        CsvCase{"a line after a quoted break", "\"a\nb\",pw\n,pw\n", {}, "line 3: no user name"},
        CsvCase{"too many fields", "ann,pw,e,f,n,extra\n", {}, "line 1: 6 fields"},
        CsvCase{"only a header", "user,password\n", {}, "holds no user"}),
    [](const ::testing::TestParamInfo<CsvCase>& row) {
        // gtest names allow only letters, digits and underscores, so every other character becomes
        // one underscore: "a name twice, case ignored" becomes a_name_twice__case_ignored. Each
        // label must stay unique after this change.
        QString name = QString::fromLatin1(row.param.what);
        for (QChar& c : name) {
            if (!c.isLetterOrNumber())
                c = u'_';
        }
        return name.toStdString();
    });

// Through the command line: a list with a bad row locks nothing and exits 2,
// as an unusable input file does;
// a good one locks pages that its users, commas in passwords and all, open.
TEST_F(UntrustedInput, UserListsOnTheCommandLine) {
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QString bad =
        dir.write(QStringLiteral("bad.csv"), "user,password\nann,secret\n,nameless\n");
    // A bad row refuses the whole list: the valid ann row locks nothing either, so the page bytes
    // stay as written.
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--users"), bad, page}), kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral("line 3: no user name"))) << errors.toStdString();
    EXPECT_EQ(TempDir::read(page), pageBytes("Home"));

    // The header Name,Password is no user. Quotes keep the comma in pa,ss, and the doubled quote
    // reads as one, giving b"q for bob.
    const QString good =
        dir.write(QStringLiteral("good.csv"), "Name,Password\n\"ann\",\"pa,ss\"\nbob,\"b\"\"q\"\n");
    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--users"), good, page}), kExitDone)
        << errors.toStdString();
    EXPECT_TRUE(VerifyLockedPage(page, "pa,ss", "ann").opened());
    EXPECT_TRUE(VerifyLockedPage(page, "b\"q", "bob").opened());
    // The header's own words do not open the page, which shows that the header row was not read as
    // a user.
    EXPECT_FALSE(VerifyLockedPage(page, "Password", "Name").opened());
}

// Passwords of a project's users come back as they were written, commas and
// quotes included; values of earlier versions still read.
TEST(ProjectUsers, PasswordsRoundTrip) {
    // Each password goes through projectUserValue and back. The list mixes commas and quotes,
    // including a quote followed by a comma, which looks like the end of a field.
    for (const QByteArray& password :
         {QByteArray("pa,ss"), QByteArray("say \"hi\""), QByteArray("a\",b"), QByteArray(",\""),
          QByteArray("plain")}) {
        TUserList user;
        user.User = "ann";
        user.Password = password;
        const std::optional<TUserList> back = parseProjectUserValue(projectUserValue(user));
        ASSERT_TRUE(back.has_value()) << password.constData();
        EXPECT_EQ(back->User, "ann");
        EXPECT_EQ(back->Password, password);
    }
    // This older value wraps the five quoted fields in one more pair of quotes; the password and
    // the full name are read from inside it.
    const std::optional<TUserList> old =
        parseProjectUserValue("\"\"ann\",\"pw\",\"a@b\",\"Ann\",\"x\"\"");
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->Password, "pw");
    EXPECT_EQ(old->FullName, "Ann");
}

// A backup with a second name is another file as well: un-lock refuses it,
// by name, and the page stays locked.
TEST_F(UntrustedInput, UnlockRefusesABackupWithOtherNames) {
    // The lock leaves a backup beside the page under the .PreLock suffix. This test replaces that
    // backup with a hard link to a private file.
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    ASSERT_EQ(run(lock({page})), kExitDone) << errors.toStdString();
    const QByteArray locked = TempDir::read(page);
    const QString secret = dir.write(QStringLiteral("private/secret.txt"), "root's secret\n");
    // Mode 0600 leaves the secret readable by its owner alone.
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString backup = page + QStringLiteral(".PreLock");
    // Removing it also proves that the lock made a backup under that name.
    ASSERT_TRUE(QFile::remove(backup));
    // After link, the backup and the secret are one file with two names, a link count of 2, which
    // the message reports.
    ASSERT_EQ(::link(QFile::encodeName(secret).constData(), QFile::encodeName(backup).constData()),
              0);

    // The partial exit comes with the page keeping its locked bytes and the secret keeping its
    // text.
    EXPECT_EQ(run({QStringLiteral("unlock"), page}), kExitPartly);
    EXPECT_TRUE(errors.contains(backup + QStringLiteral(" has 2 names"))) << errors.toStdString();
    EXPECT_EQ(TempDir::read(page), locked);
    EXPECT_EQ(TempDir::read(secret), "root's secret\n");
}

// A pipe named as a page is refused at once by every command that reads
// pages, instead of waiting for a writer for ever.
TEST_F(UntrustedInput, APipeNamedAsAPageIsRefusedAtOnce) {
    // Opening a FIFO for reading waits for a writer, so any command that opened the page without
    // checking its type would hang.
    const QString pipe = dir.filePath(QStringLiteral("pipe.html"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // A backup under the suffix that the lock gives is present, so the refusal checked below comes
    // from the page being a pipe.
    dir.write(QStringLiteral("pipe.html.PreLock"), pageBytes("Backup"));
    installTemplates(QStringLiteral(SELVANE_BIN_DIR));
    for (const QStringList& command :
         {QStringList{QStringLiteral("verify"), QStringLiteral("--password-file"), passwordFile,
                      pipe},
          QStringList{QStringLiteral("recover"), QStringLiteral("--password-file"), passwordFile,
                      pipe},
          QStringList{QStringLiteral("unlock"), pipe}}) {
        SCOPED_TRACE(command.first().toStdString());
        QProcess process;
        process.start(QStringLiteral(SELVANE_BIN_DIR "/selvane-cli"), command);
        // Ten seconds are allowed; a child that is still running is killed before the assertion so
        // it does not outlive the test.
        const bool ended = process.waitForFinished(10000);
        if (!ended)
            process.kill();
        ASSERT_TRUE(ended) << "still waiting on the pipe";
        EXPECT_EQ(process.exitCode(), kExitPartly);
        EXPECT_TRUE(process.readAllStandardError().contains("not a regular file"));
    }
}

// A strong page that asks for more key iterations than any page may is
// refused by the readers at once, and a job is never asked to make one.
TEST_F(UntrustedInput, TooManyIterationsAreRefused) {
    // Locks with fastOptions so the page records 100000 iterations, then raises the number in the
    // page's text to 100000000, ten times the limit of 10000000 that the message names.
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    ASSERT_EQ(
        run(lock({QStringLiteral("--strong"), QStringLiteral("--options"), fastOptions, page})),
        kExitDone)
        << errors.toStdString();
    QByteArray hostile = TempDir::read(page);
    // Guards the replace below: if the page did not hold this exact text, the edit would do
    // nothing and the test would prove nothing.
    ASSERT_TRUE(hostile.contains("\"iterations\":100000,"));
    hostile.replace("\"iterations\":100000,", "\"iterations\":100000000,");
    dir.write(QStringLiteral("site/index.html"), hostile);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(
        run({QStringLiteral("verify"), QStringLiteral("--password-file"), passwordFile, page}),
        kExitPartly);
    EXPECT_TRUE(errors.contains(QStringLiteral("more than the 10000000 a page may ask for")))
        << errors.toStdString();
    EXPECT_EQ(
        run({QStringLiteral("recover"), QStringLiteral("--password-file"), passwordFile, page}),
        kExitPartly);
    EXPECT_TRUE(errors.contains(QStringLiteral("more than the 10000000 a page may ask for")))
        << errors.toStdString();
    // Neither reader rewrote the hostile page.
    EXPECT_EQ(TempDir::read(page), hostile);

    const QString page2 = dir.write(QStringLiteral("other/index.html"), pageBytes("Other"));
    // 10000001 is one above the limit, so the lock job is refused with a usage exit before page2
    // is touched.
    const QString slow =
        dir.write(QStringLiteral("slow.ini"), "[SELVANE]\r\nStrongIterations=10000001\r\n");
    EXPECT_EQ(run(lock({QStringLiteral("--strong"), QStringLiteral("--options"), slow, page2})),
              kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral("StrongIterations is 10000001")))
        << errors.toStdString();
    EXPECT_EQ(TempDir::read(page2), pageBytes("Other"));
}

// A password file longer than the limit is refused, not cut.
TEST_F(UntrustedInput, AnOversizedPasswordFileIsRefused) {
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    // The 7 bytes of "secret\n" plus 71680 bytes of x make 71687 bytes, above the 65536 of 64 KB.
    // The file is refused even though its first line is a usable password.
    const QString big =
        dir.write(QStringLiteral("big.txt"), "secret\n" + QByteArray(70 * 1024, 'x'));
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), big, page}),
              kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral("longer than 64 KB"))) << errors.toStdString();
    EXPECT_EQ(TempDir::read(page), pageBytes("Home"));
}

// File names with escape sequences, carriage returns and line feeds reach the
// terminal visibly: no control character is printed and no line is made up
// by a name.
TEST_F(UntrustedInput, FileNamesCannotControlTheTerminal) {
    // There is one name each with an escape sequence and a bell, a carriage return, a line feed,
    // and CR LF; printed raw, each would move or rewrite text on a terminal.
    const QStringList names{QStringLiteral("esc\x1b]0;owned\x07.html"),
                            QStringLiteral("cr\rdone.html"), QStringLiteral("lf\nfake line.html"),
                            QStringLiteral("crlf\r\nfake too.html")};
    for (const QString& name : names)
        dir.write(QStringLiteral("site/") + name, pageBytes("Page"));
    const QString strong = dir.write(QStringLiteral("strong/x\x1b[2J.html"), pageBytes("Strong"));
    // The commands cover locking plain and strong pages, verifying with right and wrong passwords,
    // skipping pages that are already locked, recovering and unlocking twice, so names are printed
    // by each kind of command.
    const QList<QStringList> commands{
        lock({site}),
        lock({QStringLiteral("--strong"), QStringLiteral("--options"), fastOptions, strong}),
        {QStringLiteral("verify"), QStringLiteral("--password-file"), passwordFile, site, strong},
        {QStringLiteral("verify"), QStringLiteral("--password-file"), fastOptions,
         site},  // wrong password
        lock({QStringLiteral("--if-locked"), QStringLiteral("skip"), site}),
        {QStringLiteral("recover"), QStringLiteral("--password-file"), passwordFile, strong,
         site + QStringLiteral("/cr\rdone.html")},
        {QStringLiteral("unlock"), site},
        {QStringLiteral("unlock"), site},  // nothing locked: every page named in an error
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        run(command);
        // Both streams are checked, since a name can be printed on either.
        const QString printed = output + errors;
        EXPECT_FALSE(printed.contains(u'\x1b')) << printed.toStdString();
        EXPECT_FALSE(printed.contains(u'\x07'));
        EXPECT_FALSE(printed.contains(u'\r'));
        // A raw line feed in a name would start a line with "fake"; a carriage return turned into
        // a line break would start one with "done.html".
        for (const QString& line : printed.split(u'\n')) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("fake"))) << line.toStdString();
            EXPECT_FALSE(line.startsWith(QStringLiteral("done.html")));
        }
        // The first lock shows the control characters in backslash form: \x1B and \x07 in
        // hexadecimal, and \r and \n for the breaks. This keeps the names readable.
        if (command == commands.first()) {
            EXPECT_TRUE(printed.contains(QStringLiteral("esc\\x1B]0;owned\\x07.html")))
                << printed.toStdString();
            EXPECT_TRUE(printed.contains(QStringLiteral("crlf\\r\\nfake too.html")))
                << printed.toStdString();
        }
    }
}

}  // namespace

namespace {

// One way a credential with a control character reaches a lock job: the
// files the sandbox gets, the arguments after "lock", and what the refusal
// names.
struct ControlCase {
    // Label for printing and for the test name.
    const char* what;
    // Files written into the sandbox directory before the run, each by its relative name.
    QList<QPair<const char*, QByteArray>> files;
    // Relative names here are turned into paths inside the sandbox; options and the variable name
    // pass unchanged.
    QStringList arguments;
    // Part of the refusal that must appear on standard error.
    const char* names;
    // When not empty, this is put into SELVANE_TEST_CONTROL for the run.
    QByteArray environment = {};
};

void PrintTo(const ControlCase& row, std::ostream* os) {
    *os << row.what;
}

class ControlCharacters : public selvane::testing::CliSandbox,
                          public ::testing::WithParamInterface<ControlCase> {};

}  // namespace

// Refused before any page is touched, with exit 2, naming the row or the
// source.
TEST_P(ControlCharacters, InPasswordsAndUserNamesAreRefusedBeforeAnythingIsLocked) {
    const ControlCase& row = GetParam();
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    for (const auto& [name, bytes] : row.files) dir.write(QString::fromLatin1(name), bytes);
    // The child inherits the test process's environment, so the variable is set here and removed
    // right after the run, which keeps it from later rows.
    if (!row.environment.isEmpty()) qputenv("SELVANE_TEST_CONTROL", row.environment);
    QStringList arguments{QStringLiteral("lock")};
    for (const QString& argument : row.arguments) {
        arguments.append(argument.startsWith(u'-') || argument == u"SELVANE_TEST_CONTROL" ? argument
                                                                                     : dir.filePath(argument));
    }
    arguments.append(page);
    const int code = run(arguments);
    qunsetenv("SELVANE_TEST_CONTROL");
    EXPECT_EQ(code, kExitUsage) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QString::fromUtf8(row.names))) << errors.toStdString();
    // The page bytes are unchanged and no .PreLock backup exists, which shows that the refusal
    // came before any page was locked.
    EXPECT_EQ(TempDir::read(page), pageBytes("Home"));
    EXPECT_FALSE(QFileInfo::exists(page + QStringLiteral(".PreLock")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlCharacters,
    ::testing::Values(
        ControlCase{"a line break in a csv password",
                    {{"users.csv", "user,password\nann,apple\nbob,\"first\nsecond\"\n"}},
                    {QStringLiteral("--users"), QStringLiteral("users.csv")},
                    "Row 2 of the user list: the password of the user \"bob\" holds a line break or another "
                    "control character (U+000A)"},
        ControlCase{"a tab in a csv user name",
                    {{"users.csv", "\"an\tn\",apple\n"}},
                    {QStringLiteral("--users"), QStringLiteral("users.csv")},
                    "Row 1 of the user list: the user name \"an?n\" holds a line break or another control "
                    "character (U+0009)"},
        ControlCase{"a C1 control in a csv password",
                    {{"users.csv", "ann,\"ap\xC2\x85ple\"\n"}},
                    {QStringLiteral("--users"), QStringLiteral("users.csv")},
                    "(U+0085)"},
        ControlCase{"a carriage return inside a password file's line",
                    {{"pw.txt", "open\rsesame\n"}},
                    {QStringLiteral("--password-file"), QStringLiteral("pw.txt")},
                    "pw.txt holds a control character (U+000D) in its password"},
        ControlCase{"an escape in a password variable",
                    {},
                    {QStringLiteral("--password-env"), QStringLiteral("SELVANE_TEST_CONTROL")},
                    "The environment variable SELVANE_TEST_CONTROL holds a control character (U+001B)",
                    "open\x1bsesame\n"},
        ControlCase{"a tab in a project user's password",
                    {{"site.prj", "[SELVANE]\r\nSingleMode=0\r\n[USERLIST]\r\nUSER0=\"\"ann\",\"pa\tss\"\"\r\n"}},
                    {QStringLiteral("--project"), QStringLiteral("site.prj")},
                    "Row 1 of the user list: the password of the user \"ann\""},
        ControlCase{"a line separator in a project's password",
                    {{"site.prj", "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=open\xE2\x80\xA8sesame\r\n"}},
                    {QStringLiteral("--project"), QStringLiteral("site.prj")},
                    "The password holds a line break or another control character (U+2028)"}),
    [](const ::testing::TestParamInfo<ControlCase>& row) {
        // Same renaming as the first table, so each label gives a valid, unique test name.
        QString name = QString::fromLatin1(row.param.what);
        for (QChar& c : name) {
            if (!c.isLetterOrNumber()) c = u'_';
        }
        return name.toStdString();
    });

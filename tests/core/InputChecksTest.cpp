// The checks that keep a job from giving pages nobody can open: the login
// template, the lock request, text files, yes/no values and number ranges.
#include "base/TextFile.h"
#include "engine/TemplateCheck.h"
#include "jobs/LockJobCheck.h"
#include "lists/ExtraPasswords.h"
#include "lists/FileList.h"
#include "lists/FileListFile.h"
#include "lists/UserList.h"
#include "store/IniFile.h"
#include "store/OptionsCheck.h"
#include "store/ProjectFile.h"
#include "support/ScriptedInteraction.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

// Single-mode login form: form htform with the password field qvpwd, attributes in double quotes.
const QByteArray kSingleForm =
    "<form name=\"htform\" onsubmit=\"htaction(); return false;\"><input type=\"password\" name=\"qvpwd\"></form>";
// Multi-user form, which adds a qvusr field; its attributes are in single quotes or unquoted, so
// the check must read both.
const QByteArray kMultiForm =
    "<form name='htform'><input name=qvusr><input type=password name='qvpwd'></form>";

// Wraps the given head and body text in a full page with the same marker tags in every row, so
// rows differ only in what they pass in.
QByteArray page(const QByteArray& head, const QByteArray& body) {
    return "<html><head>" + head + "<SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>" + body +
           "<SELVANE_ENCRYPTOPTION></body></html>";
}

// A template row: the name for the generated test, the template bytes, the mode it is checked in,
// and the expected reason.
struct TemplateRow {
    const char* name;
    QByteArray text;
    LockMode mode;
    const char* refusal;  // a part of the reason, or nullptr when the template works
};

class TemplateCheck : public ::testing::TestWithParam<TemplateRow> {};

}  // namespace

// A working template must pass, and a refused one must fail with the row's text somewhere in its
// message.
TEST_P(TemplateCheck, AcceptsOnlyFormsABrowserSees) {
    const TemplateRow& row = GetParam();
    const Result<void> checked = CheckLoginTemplateText(row.text, row.mode);
    if (row.refusal == nullptr) {
        EXPECT_TRUE(checked.ok()) << checked.errorMessage().toStdString();
    } else {
        ASSERT_FALSE(checked.ok());
        EXPECT_TRUE(checked.errorMessage().contains(QLatin1String(row.refusal)))
            << checked.errorMessage().toStdString();
    }
}

// The form and password field count only where a browser would parse them: inside a comment, a
// script string or a textarea they are not seen, and a field after </form> lies outside the form.
// The first <body, </head> and </body> must be real tags as well. A template already holding
// <#REFRESHPAGE> or <#DOCUMENTCLOSEFIREFOX> is refused, as are UTF-16 text, a zero byte and an
// empty file. A multi-user form works in single mode, but a single form is refused in multi-user
// mode for lacking "qvusr".
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateCheck,
    ::testing::Values(
        TemplateRow{"single", page({}, kSingleForm), LockMode::Single, nullptr},
        TemplateRow{"multi", page({}, kMultiForm), LockMode::MultiUser, nullptr},
        TemplateRow{"multiFormInSingleMode", page({}, kMultiForm), LockMode::Single, nullptr},
        TemplateRow{"formById", page({}, "<FORM ID=htform><INPUT ID=\"qvpwd\" TYPE=password></FORM>"),
                    LockMode::Single, nullptr},
        TemplateRow{"noTagsAtAll", kSingleForm, LockMode::Single, nullptr},
        TemplateRow{"namesMentionedInACommentToo", page("<!-- form htform, name=\"qvpwd\" -->", kSingleForm),
                    LockMode::Single, nullptr},
        TemplateRow{"singleFormInMultiMode", page({}, kSingleForm), LockMode::MultiUser, "\"qvusr\""},
        TemplateRow{"formInComment", page({}, "<!-- " + kSingleForm + " -->"), LockMode::Single,
                    "no form \"htform\""},
        TemplateRow{"formInScriptString", page({}, "<script>var f='" + kSingleForm + "';</script>"),
                    LockMode::Single, "no form \"htform\""},
        TemplateRow{"formInTextarea", page({}, "<textarea>" + kSingleForm + "</textarea>"),
                    LockMode::Single, "no form \"htform\""},
        TemplateRow{"fieldInComment",
                    page({}, "<form name=htform><!-- <input name=qvpwd> --></form>"),
                    LockMode::Single, "no password field"},
        TemplateRow{"fieldAfterTheForm",
                    page({}, "<form name=htform></form><input name=qvpwd>"), LockMode::Single,
                    "no password field"},
        TemplateRow{"otherFormName", page({}, "<form name=login><input name=qvpwd></form>"),
                    LockMode::Single, "no form \"htform\""},
        TemplateRow{"bodyInComment",
                    "<html><head><!-- <body> --></head><body>" + kSingleForm + "</body></html>",
                    LockMode::Single, "first <body lies inside"},
        TemplateRow{"headInScript",
                    "<html><script>document.write('</head>')</script><head></head><body>" +
                        kSingleForm + "</body></html>",
                    LockMode::Single, "first </head> lies inside"},
        TemplateRow{"closingBodyInStyle",
                    "<html><head><style>/* </body> */</style></head><body>" + kSingleForm +
                        "</body></html>",
                    LockMode::Single, "first </body> lies inside"},
        TemplateRow{"ownRefreshPlaceholder", page("<#REFRESHPAGE>", kSingleForm), LockMode::Single,
                    "<#REFRESHPAGE>"},
        TemplateRow{"ownDocumentClosePlaceholder", page({}, kSingleForm + "<#DOCUMENTCLOSEFIREFOX>"),
                    LockMode::Single, "<#DOCUMENTCLOSEFIREFOX>"},
        TemplateRow{"utf16", QByteArray("\xFF\xFE<\0h\0", 6) + page({}, kSingleForm), LockMode::Single,
                    "UTF-16"},
        TemplateRow{"zeroByte", page({}, kSingleForm) + QByteArray(1, '\0'), LockMode::Single, "zero bytes"},
        TemplateRow{"empty", QByteArray(), LockMode::Single, "no form"}),
    [](const ::testing::TestParamInfo<TemplateRow>& param) { return std::string(param.param.name); });

// The installed templates: exactly eight files. Those under a "/multiusers/" folder are checked in
// multi-user mode and the rest in single mode.
TEST(TemplateCheckFile, EveryShippedTemplateWorksInItsMode) {
    const QStringList files = selvane::testing::shippedTemplateFiles();
    ASSERT_EQ(files.size(), 8);
    for (const QString& file : files) {
        const LockMode mode = file.contains(QLatin1String("/multiusers/")) ? LockMode::MultiUser : LockMode::Single;
        const Result<void> checked = CheckLoginTemplateFile(file, mode);
        EXPECT_TRUE(checked.ok()) << file.toStdString() << ": " << checked.errorMessage().toStdString();
    }
}

// An empty path gives only the heading. A missing file or a folder adds two CRLF and the path, and
// a file without the form adds the reason sentence after the same heading.
TEST(TemplateCheckFile, MissingOrUnusableFilesGiveTheTemplateMessage) {
    TempDir dir;
    EXPECT_EQ(CheckLoginTemplateFile({}, LockMode::Single).errorMessage(), u"Specified template file does not exist!");
    // A missing file is named, so the user knows which one to look for.
    EXPECT_EQ(CheckLoginTemplateFile(dir.filePath(QStringLiteral("none.htm")), LockMode::Single).errorMessage(),
              u"Specified template file does not exist!\r\n\r\n" + dir.filePath(QStringLiteral("none.htm")));
    EXPECT_EQ(CheckLoginTemplateFile(dir.path(), LockMode::Single).errorMessage(),
              u"Specified template file does not exist!\r\n\r\n" + dir.path());
    const QString unusable = dir.write(QStringLiteral("t.htm"), "<html><body>no form</body></html>");
    EXPECT_EQ(CheckLoginTemplateFile(unusable, LockMode::Single).errorMessage(),
              QStringLiteral("Specified template file does not exist!\r\n\r\nThe login template ") + unusable +
                  QStringLiteral(" cannot be used: it has no form \"htform\" outside comments and scripts."));
}

TEST(LockRequestCheck, RefusesJobsNobodyCouldOpen) {
    TempDir dir;
    const QString singleTemplate = dir.write(QStringLiteral("single.htm"), page({}, kSingleForm));
    const QString multiTemplate = dir.write(QStringLiteral("multi.htm"), page({}, kMultiForm));
    // Single mode needs a password with some non-blank character and ignores the user list.
    // User-list mode needs at least one user with both a name and a password, and ignores the
    // single password. Both modes need a template that works in that mode.
    const struct {
        const char* name;
        bool single;
        QByteArray password;
        UserChainList users;
        QString templatePath;
        const char* message;  // nullptr: the job may run
    } rows[] = {
        {"single with a password", true, " pw ", {}, singleTemplate, nullptr},
        {"single with no password", true, "", {}, singleTemplate, kNoPasswordMessage},
        {"single with blanks only", true, " \t ", {}, singleTemplate, kNoPasswordMessage},
        {"single ignores the users", true, "", {{"ann", "pw", {}, {}, {}}}, singleTemplate, kNoPasswordMessage},
        {"users", false, "", {{"ann", "pw", {}, {}, {}}}, multiTemplate, nullptr},
        {"no users", false, "pw", {}, multiTemplate, kNoUsersMessage},
        {"users without name or password", false, "pw",
         {{"", "pw", {}, {}, {}}, {"bob", "", {}, {}, {}}}, multiTemplate, kNoUsersMessage},
        {"one usable user among others", false, "",
         {{"", "pw", {}, {}, {}}, {"bob", "b", {}, {}, {}}}, multiTemplate, nullptr},
        {"no template", true, "pw", {}, QString(), kTemplateMissingMessage},
        {"a single template in user list mode", false, "", {{"ann", "pw", {}, {}, {}}}, singleTemplate,
         "\"qvusr\""},
    };
    // Each row starts from a default LockJobRequest and sets only these four settings, so earlier
    // rows leave nothing behind.
    for (const auto& row : rows) {
        LockJobRequest request;
        request.settings.SingleMode = row.single;
        request.settings.SinglePassword = row.password;
        request.settings.UserChain = row.users;
        request.settings.TemplatePath = row.templatePath;
        const Result<void> checked = CheckLockRequest(request);
        if (row.message == nullptr) {
            EXPECT_TRUE(checked.ok()) << row.name << ": " << checked.errorMessage().toStdString();
        } else {
            ASSERT_FALSE(checked.ok()) << row.name;
            EXPECT_TRUE(checked.errorMessage().contains(QLatin1String(row.message)))
                << row.name << ": " << checked.errorMessage().toStdString();
        }
    }
}

// textFileContent drops a UTF-8 byte-order mark only at the very start, and keeps an incomplete
// mark or one later in the text. It refuses text starting with either UTF-16 mark or holding any
// zero byte, even after a mark, and the refusal names the path passed in.
TEST(TextFiles, AByteOrderMarkIsDroppedAndUtf16OrZeroBytesAreRefused) {
    const QString path = QStringLiteral("/x/users.csv");
    const struct {
        QByteArray bytes;
        std::optional<QByteArray> content;
    } rows[] = {
        {"plain", QByteArray("plain")},
        {"\xEF\xBB\xBF[SELVANE]", QByteArray("[SELVANE]")},
        {"\xEF\xBB\xBF", QByteArray()},
        {"a\xEF\xBB\xBF", QByteArray("a\xEF\xBB\xBF")},  // only a leading mark is one
        {"\xEF\xBB", QByteArray("\xEF\xBB")},
        {{}, QByteArray()},
        {QByteArray("\xFF\xFE[\0", 4), std::nullopt},
        {QByteArray("\xFE\xFF\0[", 4), std::nullopt},
        {QByteArray("\xFF\xFE", 2), std::nullopt},
        {QByteArray("a\0b", 3), std::nullopt},
        {QByteArray("\xEF\xBB\xBF\0", 4), std::nullopt},
    };
    // The input is printed as hex on failure, since rows hold raw bytes.
    for (const auto& row : rows) {
        const Result<QByteArray> content = textFileContent(row.bytes, path);
        if (row.content) {
            ASSERT_TRUE(content.ok()) << row.bytes.toHex().constData();
            EXPECT_EQ(*content, *row.content);
        } else {
            ASSERT_FALSE(content.ok()) << row.bytes.toHex().constData();
            EXPECT_EQ(content.errorMessage(),
                      QStringLiteral("The file /x/users.csv is UTF-16 text or holds zero bytes. \r\n\r\n"
                                     "Please save it as 8-bit or UTF-8 text."));
        }
    }
}

// Every reader of a stored list takes a file saved with a byte-order mark,
// and refuses one in UTF-16 by name, leaving its list as it was.
TEST(TextFiles, ListReadersTakeAMarkAndRefuseUtf16) {
    TempDir dir;
    const QByteArray bom = "\xEF\xBB\xBF";
    // Builds UTF-16 little-endian text from ASCII: the FF FE mark, then each byte followed by a
    // zero byte.
    const auto utf16 = [](const QByteArray& ascii) {
        QByteArray out("\xFF\xFE", 2);
        for (const char c : ascii) out += QByteArray(1, c) + '\0';
        return out;
    };

    // loadCsv returns the number of users read. The refused UTF-16 file is named in the error, and
    // the one user loaded before stays.
    UserList users;
    ASSERT_EQ(users.loadCsv(dir.write(QStringLiteral("u.csv"), bom + "\"ann\",\"pw\"\r\n")).value(), 1);
    EXPECT_EQ(users.users()[0].User, "ann");
    const QString users16 = dir.write(QStringLiteral("u16.csv"), utf16("\"bob\",\"pw\"\r\n"));
    const Result<int> refusedUsers = users.loadCsv(users16);
    ASSERT_FALSE(refusedUsers.ok());
    EXPECT_TRUE(refusedUsers.errorMessage().contains(users16));
    EXPECT_EQ(users.count(), 1);

    // importCsv behaves the same way: one entry from the file with the mark, then a refusal with
    // the count still 1.
    ExtraPasswords passwords;
    ASSERT_EQ(passwords.importCsv(dir.write(QStringLiteral("p.csv"), bom + "\"one\",\"d\"\r\n")).value(), 1);
    EXPECT_EQ(passwords.entries()[0].Password, "one");
    EXPECT_FALSE(passwords.importCsv(dir.write(QStringLiteral("p16.csv"), utf16("\"two\"\r\n"))).ok());
    EXPECT_EQ(passwords.count(), 1);

    // Unlike the two lists above, the file list ends empty after the refused load, as a failed
    // loadFileList clears it.
    FileList files;
    ASSERT_TRUE(loadFileList(dir.write(QStringLiteral("f.lst"), bom + "/w/a.htm\r\n"), files).ok());
    EXPECT_EQ(files.paths(), QStringList{QStringLiteral("/w/a.htm")});
    EXPECT_FALSE(loadFileList(dir.write(QStringLiteral("f16.lst"), utf16("/w/a.htm\r\n")), files).ok());
    EXPECT_EQ(files.count(), 0);

    // LoadProject reads the settings and the page list from one INI file; the mark before
    // "[SELVANE]" must not hide that section.
    OptionSettings options;
    FileList projectFiles;
    UserList projectUsers;
    ScriptedInteraction ui;
    ASSERT_TRUE(LoadProject(dir.write(QStringLiteral("p.prj"),
                                      bom + "[SELVANE]\r\nSingleMode=1\r\n[FILELIST]\r\nFILE0=/w/b.htm\r\n"),
                            options, projectFiles, projectUsers, InstallFolder(dir.path()), ui));
    EXPECT_TRUE(options.lock.SingleMode);
    EXPECT_EQ(projectFiles.paths(), QStringList{QStringLiteral("/w/b.htm")});
}

// FILE entries are read relative to the project file's folder, "proj". "../up/c.php" resolves to
// dir/up/c.php, an absolute path is kept, and the empty FILE3 becomes one empty entry.
TEST(ProjectPaths, RelativePagesAreTakenFromTheProjectsFolder) {
    TempDir dir;
    const QString project = dir.write(
        QStringLiteral("proj/site.prj"),
        "[SELVANE]\r\n\r\n[FILELIST]\r\nFILE0=site/a.htm\r\nFILE1=/abs/b.htm\r\nFILE2=../up/c.php\r\nFILE3=\r\n");
    OptionSettings options;
    FileList files;
    UserList users;
    ScriptedInteraction ui;
    ASSERT_TRUE(LoadProject(project, options, files, users, InstallFolder(dir.path()), ui));
    QStringList expected{QString(), dir.path() + QStringLiteral("/proj/site/a.htm"), QStringLiteral("/abs/b.htm"),
                         dir.path() + QStringLiteral("/up/c.php")};
    // Both lists are sorted because paths() follows the list's collation, which this test does not
    // pin.
    QStringList got = files.paths();
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);

    // Without a folder the paths stay as the file holds them.
    const ProjectLists lists = readProjectLists(IniFile::parse("[FILELIST]\r\nFILE0=site/a.htm\r\n"));
    EXPECT_EQ(lists.files, QStringList{QStringLiteral("site/a.htm")});
}

// The words true/yes and false/no count in any case. Any other text must read as an integer, with
// non-zero true, so "-1" and "$1" are true and "0x0" is false; "on", "1.0" and "" give nullopt.
TEST(SettingValues, YesNoValuesAreWordsOrNumbers) {
    const struct {
        const char* text;
        std::optional<bool> value;
    } rows[] = {{"1", true},      {"0", false},    {"-1", true},       {"0x0", false}, {"$1", true},
                {"true", true},   {"TRUE", true},  {"Yes", true},      {"false", false}, {"no", false},
                {"NO", false},    {"", std::nullopt}, {"on", std::nullopt}, {"maybe", std::nullopt},
                {"tru", std::nullopt}, {"1.0", std::nullopt}};
    for (const auto& row : rows) {
        EXPECT_EQ(parseIniBool(row.text), row.value) << row.text;
    }
    // readBool uses the same words, so A=yes reads true and C=false reads false, each against the
    // opposite fallback.
    const IniFile ini = IniFile::parse("[S]\r\nA=yes\r\nB=maybe\r\nC=false\r\n");
    EXPECT_TRUE(ini.readBool("S", "A", false));
    EXPECT_TRUE(ini.readBool("S", "B", true));  // unreadable: the fallback
    EXPECT_FALSE(ini.readBool("S", "B", false));
    EXPECT_FALSE(ini.readBool("S", "C", true));
}

// CheckOptionsSection looks only at the [SELVANE] section, found without regard to case. An empty
// section passes, and keys it does not range-check, such as EdtAlert, may hold any text.
TEST(SettingValues, TheCheckNamesEveryValueThatCannotBeUsed) {
    const QString path = QStringLiteral("/x/o.ini");
    EXPECT_TRUE(CheckOptionsSection(IniFile::parse("[SELVANE]\r\n"), path).ok());
    // CookieDays=-5 is outside 1 to 10000 but is not the first CookieDays. CharsetIndex=32 is the
    // top of its range, and SingleStyle=-1 passes.
    EXPECT_TRUE(CheckOptionsSection(IniFile::parse("[selvane]\r\nSingleMode=yes\r\nCookieDays=1\r\n"
                                                   "CookieDays=-5\r\nCharsetIndex=32\r\nSingleStyle=-1\r\n"
                                                   "EdtAlert=anything\r\n"),
                                    path)
                    .ok());  // the first of a repeated key counts, as on reading
    // A file without the section is refused with its own message naming the path.
    EXPECT_EQ(CheckOptionsSection(IniFile::parse("[OTHER]\r\nSingleMode=1\r\n"), path).errorMessage(),
              u"The file /x/o.ini holds no [SELVANE] section of settings.");
    // Every unusable value gets one line, in file order, under a heading naming the path.
    // RandomUser=2 is not listed because a non-zero number counts as yes, and RandomUserLength=4
    // falls just below 5 to 255.
    const Result<void> refused = CheckOptionsSection(
        IniFile::parse("[SELVANE]\r\nSingleMode=maybe\r\nRandomUser=2\r\nCookieDays=0\r\nCharsetIndex=33\r\n"
                       "ErrorAttempts=3x\r\nMultiStyle=-2\r\nRandomUserLength=4\r\n"),
        path);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.errorMessage(),
              QStringLiteral("The settings in /x/o.ini cannot be used:\r\n"
                             "SingleMode=maybe: a yes/no setting takes 1, 0, true, false, yes or no.\r\n"
                             "CookieDays=0: outside 1 to 10000.\r\n"
                             "CharsetIndex=33: outside 0 to 32.\r\n"
                             "ErrorAttempts=3x: not a whole number.\r\n"
                             "MultiStyle=-2: below -1.\r\n"
                             "RandomUserLength=4: outside 5 to 255."));
}

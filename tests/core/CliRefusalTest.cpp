// What the command line refuses and what it names: jobs that would lock pages
// nobody can open, settings it cannot read, files that are no pages, and every
// page it does not do.
#include "cli/CliApp.h"
#include "engine/Backup.h"
#include "engine/TemplateCheck.h"

#include "support/CliRun.h"
#include "support/LockedContent.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

#include <functional>

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::TempDir;

namespace {

// kIndex and kAbout are pages under .html and .htm names. kStyle goes into style.css, which every
// row that names it expects to be passed over as not a page.
const QByteArray kIndex = "<html><head><title>Home</title></head><body><p>Welcome home</p></body></html>";
const QByteArray kAbout = "<html><body><p>About us</p></body></html>";
const QByteArray kStyle = "body { color: black; }";

// Writes ASCII as UTF-16 little-endian with a byte-order mark: "ab" becomes FF FE 61 00 62 00.
// Every other byte is zero.
QByteArray utf16le(const QByteArray& ascii) {
    QByteArray out("\xFF\xFE", 2);
    for (const char c : ascii) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

// A login template whose form lies where a browser never sees it.
QByteArray templateWith(const QByteArray& body) {
    // The placeholders mark where the lock puts its script, its onload call and its option block.
    // The rows vary only what lies between them in the body.
    return "<html><head><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>" + body +
           "<SELVANE_ENCRYPTOPTION></body></html>";
}
// A form named htform with a password field, the form a template must offer where a browser sees
// it. The template rows hide it or break the page around it.
const QByteArray kGoodForm =
    "<form name=\"htform\" onsubmit=\"htaction(); return false;\"><input type=\"password\" "
    "name=\"qvpwd\"></form>";

// One case: what the row folder holds and which command runs in it, then what
// must come out. Every file of the row folder that is not named in `locked`
// must keep its bytes, and no file may appear but the backups of locked pages.
struct Row {
    // Given to SCOPED_TRACE, so a failure names its row.
    const char* name;
    // Prepares the row folder (the site is already there) and gives the command line.
    std::function<QStringList(const TempDir& dir, const QString& row)> command;
    // The exit code the command must give.
    int exitCode;
    QStringList messages;  // each must be on standard error
    // Paths relative to the row folder. Each must end with the page comment and get a backup
    // holding its earlier bytes.
    QStringList locked;    // files below the row folder that must end up locked
};

// Runs command lines against an installation folder that holds the shipped templates, and keeps
// the last run's output.
class CliRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // install lies in the same temporary folder as the rows, so a row can write
        // install/default.ini through the TempDir it is handed.
        install = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(install);
        selvane::testing::installTemplates(install);
    }

    // Each run replaces out and err. A row whose command runs a job first leaves only the later
    // job's output to be checked.
    int run(const QStringList& arguments) {
        const selvane::testing::CliRun result = selvane::testing::runCli(install, arguments);
        out = result.out;
        err = result.err;
        return result.code;
    }

    // Maps each file below the folder, hidden ones and those in subfolders too, from its relative
    // path to its bytes. The row folder is compared before and after the job.
    static QHash<QString, QByteArray> snapshot(const QString& folder) {
        QHash<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), TempDir::read(path));
        }
        return files;
    }

    TempDir dir;
    QString install;
    QString out;
    QString err;
};

// Builds an argument list from a braced list of words.
QStringList args(std::initializer_list<QString> words) {
    return QStringList(words);
}

}  // namespace

TEST_F(CliRefusalTest, RefusedJobsTouchNoPageAndEveryPassedOverFileIsNamed) {
    const auto lock = QStringLiteral("lock");
    // Writes the password secret into the row folder and gives the file's path.
    const auto pw = [](const TempDir& d, const QString& row) {
        return d.write(row + QStringLiteral("/pw.txt"), "secret\n");
    };
    const auto options = [](const TempDir& d, const QString& row, const QByteArray& text) {
        return d.write(row + QStringLiteral("/o.ini"), text);
    };
    // With no name the path ends in /site/, the site folder itself.
    const auto site = [](const TempDir& d, const QString& row, const char* name = "") {
        return d.filePath(row + QStringLiteral("/site/") + QLatin1String(name));
    };
    const auto lockWithTemplate = [&](const QByteArray& text) {
        // text is captured by value because the returned command is kept in a Row and runs after
        // this call has returned. lock, pw and site are taken by reference and outlive the loop.
        return [&, text](const TempDir& d, const QString& row) {
            return args({lock, QStringLiteral("--password-file"), pw(d, row), QStringLiteral("--template"),
                         d.write(row + QStringLiteral("/t.htm"), text), site(d, row)});
        };
    };

    // Each row runs in its own folder, so no row's pages carry another row's locks.
    const QList<Row> rows{
        // Nothing names a password or users: user list mode with no users.
        {"no password source on a fresh installation",
         [&](const TempDir& d, const QString& row) { return args({lock, site(d, row)}); },
         kExitUsage,
         {QStringLiteral("nobody could open"), QStringLiteral("--password-file")},
         {}},
        {"options file in user list mode, which holds no users",
         [&](const TempDir& d, const QString& row) {
             // SingleMode=0 is user list mode, and an options file brings no users, so nothing
             // could open a page.
             return args({lock, QStringLiteral("--options"), options(d, row, "[SELVANE]\r\nSingleMode=0\r\n"),
                          site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("nobody could open")},
         {}},
        {"single mode without a SinglePassword key never takes the initial password",
         [&](const TempDir& d, const QString& row) {
             // Single mode with no SinglePassword key: the initial password is not taken in its
             // place, and the job asks for a password.
             return args({lock, QStringLiteral("--options"), options(d, row, "[SELVANE]\r\nSingleMode=1\r\n"),
                          site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("Please enter a password.")},
         {}},
        // The program's initial password is known to all who have it, from
        // whichever source it comes; a weak one locks with a warning.
        {"the initial password from a password file",
         [&](const TempDir& d, const QString& row) {
             // The leading space and line break do not hide the initial password: it is still
             // recognised and refused.
             return args({lock, QStringLiteral("--password-file"),
                          d.write(row + QStringLiteral("/pw.txt"), " plinker\n"), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("the initial password that every copy of Selvane starts with")},
         {}},
        {"the initial password from the environment",
         [&](const TempDir& d, const QString& row) {
             // The variable is set before the command runs and stays set for the later rows.
             qputenv("SELVANE_TEST_INITIAL", "plinker");
             return args({lock, QStringLiteral("--password-env"), QStringLiteral("SELVANE_TEST_INITIAL"), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("the initial password that every copy of Selvane starts with")},
         {}},
        {"the initial password from an options file",
         [&](const TempDir& d, const QString& row) {
             return args({lock, QStringLiteral("--options"),
                          options(d, row, "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=plinker\r\n"), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("the initial password that every copy of Selvane starts with")},
         {}},
        {"a weak password locks with a warning",
         [&](const TempDir& d, const QString& row) {
             // abc is weak but not refused: both pages lock and the warning goes to standard
             // error.
             return args({lock, QStringLiteral("--password-file"), d.write(row + QStringLiteral("/pw.txt"), "abc\n"),
                          site(d, row)});
         },
         kExitDone,
         {QStringLiteral("Warning: the password is weak: whoever has a locked page can find it by guessing")},
         {QStringLiteral("site/index.html"), QStringLiteral("site/about.htm")}},
        {"a misspelt password key is no password",
         [&](const TempDir& d, const QString& row) {
             // SinglePasword is not the key the reader looks for, so the file gives no password.
             return args({lock, QStringLiteral("--options"),
                          options(d, row, "[SELVANE]\r\nSingleMode=1\r\nSinglePasword=typo\r\n"), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("Please enter a password.")},
         {}},
        {"an options file with a byte-order mark and true is read",
         [&](const TempDir& d, const QString& row) {
             // A UTF-8 byte-order mark before the section and true as a yes/no value are both
             // accepted.
             return args({lock, QStringLiteral("--options"),
                          options(d, row, "\xEF\xBB\xBF[SELVANE]\r\nSingleMode=true\r\nSinglePassword=pw\r\n"),
                          site(d, row)});
         },
         kExitDone,
         {},
         {QStringLiteral("site/index.html"), QStringLiteral("site/about.htm")}},
        {"a UTF-16 options file is refused by name",
         [&](const TempDir& d, const QString& row) {
             // The whole file is UTF-16, and it is refused by the file's name.
             return args({lock, QStringLiteral("--options"),
                          options(d, row, utf16le("[SELVANE]\r\nSingleMode=1\r\nSinglePassword=pw\r\n")),
                          site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("o.ini is UTF-16 text or holds zero bytes")},
         {}},
        {"an empty options file is refused",
         [&](const TempDir& d, const QString& row) {
             // An empty file has no [SELVANE] section and is refused, not read as all defaults.
             return args({lock, QStringLiteral("--options"), options(d, row, {}), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("o.ini holds no [SELVANE] section")},
         {}},
        {"binary garbage is refused",
         [&](const TempDir& d, const QString& row) {
             QByteArray garbage;
             // Byte i is i*131 mod 256, so i = 0 gives a zero byte. The file holds zero bytes and
             // meets the same refusal as UTF-16 text.
             for (int i = 0; i < 512; ++i) garbage.append(static_cast<char>((i * 131) & 0xFF));
             return args({lock, QStringLiteral("--options"), options(d, row, garbage), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("o.ini is UTF-16 text or holds zero bytes")},
         {}},
        {"a UTF-16 project is refused by name",
         [&](const TempDir& d, const QString& row) {
             // The project names both pages and users, yet its encoding alone refuses it.
             return args({lock, QStringLiteral("--project"),
                          d.write(row + QStringLiteral("/p.prj"),
                                  utf16le("[SELVANE]\r\nSingleMode=0\r\n[FILELIST]\r\nFILE0=site/index.html\r\n"
                                          "[USERLIST]\r\nUSER0=\"\"ann\",\"pw\"\"\r\n"))});
         },
         kExitUsage,
         {QStringLiteral("p.prj is UTF-16 text or holds zero bytes")},
         {}},
        {"a yes/no setting that is neither",
         [&](const TempDir& d, const QString& row) {
             // The message must name the SingleMode value together with the values a yes/no
             // setting takes.
             return args({lock, QStringLiteral("--password-file"), pw(d, row), QStringLiteral("--options"),
                          options(d, row, "[SELVANE]\r\nSingleMode=maybe\r\nAlert=2\r\n"), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("SingleMode=maybe: a yes/no setting takes 1, 0, true, false, yes or no.")},
         {}},
        {"numbers outside their ranges are named each",
         [&](const TempDir& d, const QString& row) {
             // Three bad values, each named with its own reason in one run, so one error does not
             // hide the others.
             return args({lock, QStringLiteral("--password-file"), pw(d, row), QStringLiteral("--options"),
                          options(d, row,
                                  "[SELVANE]\r\nCookieDays=-5\r\nErrorAttempts=many\r\nProtectionType=5\r\n"),
                          site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("CookieDays=-5: outside 1 to 10000."), QStringLiteral("ErrorAttempts=many: not a whole number."),
          QStringLiteral("ProtectionType=5: outside 0 to 2.")},
         {}},
        {"bad values in default.ini of the installation",
         [&](const TempDir& d, const QString& row) {
             // Only this row writes default.ini, and the loop deletes it before every row, so its
             // bad values reach no other row.
             d.write(QStringLiteral("install/default.ini"), "[SELVANE]\r\nSingleMode=1\r\nCookieDays=0\r\n");
             return args({lock, QStringLiteral("--password-file"), pw(d, row), site(d, row)});
         },
         kExitUsage,
         {QStringLiteral("default.ini cannot be used"), QStringLiteral("CookieDays=0")},
         {}},
        {"backup copies and other files named are passed over by name",
         [&](const TempDir& d, const QString& row) {
             // A backup copy named outright is passed over with its reason, as is style.css, while
             // index.html named beside them still locks. Files left undone give kExitPartly.
             d.write(row + QStringLiteral("/site/index.html.PreLock"), kIndex);
             return args({lock, QStringLiteral("--password-file"), pw(d, row), site(d, row, "index.html.PreLock"),
                          site(d, row, "style.css"), site(d, row, "index.html")});
         },
         kExitPartly,
         {QStringLiteral("index.html.PreLock: a backup copy, never locked"), QStringLiteral("style.css: not a page")},
         {QStringLiteral("site/index.html")}},
        {"a misspelt page is named",
         [&](const TempDir& d, const QString& row) {
             // A page that does not exist is named, and the job goes on with the rest.
             return args({lock, QStringLiteral("--password-file"), pw(d, row), site(d, row, "index.html"),
                          site(d, row, "idnex.html")});
         },
         kExitPartly,
         {QStringLiteral("idnex.html: not found")},
         {QStringLiteral("site/index.html")}},
        {"no pages at all",
         [&](const TempDir& d, const QString& row) {
             // A password but no page at all is a usage error.
             return args({lock, QStringLiteral("--password-file"), pw(d, row)});
         },
         kExitUsage,
         {QStringLiteral("No pages to lock.")},
         {}},
        {"nothing named is a page",
         [&](const TempDir& d, const QString& row) {
             // The only file named is no page, so after naming it the job has nothing to lock.
             return args({lock, QStringLiteral("--password-file"), pw(d, row), site(d, row, "style.css")});
         },
         kExitUsage,
         {QStringLiteral("style.css: not a page"), QStringLiteral("No pages to lock.")},
         {}},
        {"pages skipped as locked before are named",
         [&](const TempDir& d, const QString& row) {
             // This first lock runs inside the command, before the snapshot. index.html is
             // therefore already locked and backed up in before, and must stay as it is while the
             // second job locks only about.htm.
             const QStringList first{lock, QStringLiteral("--password-file"), pw(d, row), site(d, row, "index.html")};
             EXPECT_EQ(run(first), kExitDone) << err.toStdString();
             return args({lock, QStringLiteral("--password-file"), pw(d, row), site(d, row)});
         },
         kExitPartly,
         {QStringLiteral("index.html: skipped: locked before")},
         {QStringLiteral("site/about.htm")}},
        {"a project's relative pages are taken from its folder",
         [&](const TempDir& d, const QString& row) {
             // The project lies in the row folder, and site/index.html is found relative to that
             // folder.
             return args({lock, QStringLiteral("--project"),
                          d.write(row + QStringLiteral("/p.prj"),
                                  "[SELVANE]\r\nSingleMode=0\r\n\r\n[FILELIST]\r\nFILE0=site/index.html\r\n"
                                  "FILE1=site/style.css\r\n\r\n[USERLIST]\r\nUSER0=\"\"ann\",\"pw\"\"\r\n")});
         },
         kExitPartly,
         {QStringLiteral("style.css: not a page")},
         {QStringLiteral("site/index.html")}},
        {"a project whose users have no password",
         [&](const TempDir& d, const QString& row) {
             // USER0=a,b lacks the quoted form the other projects use, and the job finds no user
             // who could open a page.
             return args({lock, QStringLiteral("--project"),
                          d.write(row + QStringLiteral("/p.prj"),
                                  "[SELVANE]\r\nSingleMode=0\r\n\r\n[FILELIST]\r\nFILE0=site/index.html\r\n"
                                  "\r\n[USERLIST]\r\nUSER0=a,b\r\n")});
         },
         kExitUsage,
         {QStringLiteral("nobody could open")},
         {}},
        {"a project whose user names fold alike, with letter case ignored",
         [&](const TempDir& d, const QString& row) {
             // bob and Bob fold alike with UserCase=1. The message counts rows of the user list
             // from 1.
             return args({lock, QStringLiteral("--project"),
                          d.write(row + QStringLiteral("/p.prj"),
                                  "[SELVANE]\r\nSingleMode=0\r\nUserCase=1\r\n\r\n[FILELIST]\r\nFILE0=site/index.html\r\n"
                                  "\r\n[USERLIST]\r\nUSER0=\"\"bob\",\"pw one\"\"\r\nUSER1=\"\"Bob\",\"pw two\"\"\r\n")});
         },
         kExitUsage,
         {QStringLiteral("The user name \"Bob\" is on rows 1 and 2 of the user list (as \"bob\", the same name when "
                         "letter case is ignored)")},
         {}},
        {"a template whose form is inside a comment",
         lockWithTemplate(templateWith("<!-- " + kGoodForm + " -->")),
         kExitUsage,
         {QString::fromLatin1(kTemplateMissingMessage), QStringLiteral("no form \"htform\"")},
         {}},
        {"a template whose body tag is inside a script string",
         lockWithTemplate("<html><head><script>var s='<body>';</script></head><body>" + kGoodForm +
                          "</body></html>"),
         kExitUsage,
         {QString::fromLatin1(kTemplateMissingMessage), QStringLiteral("first <body lies inside a comment or script")},
         {}},
        {"a template holding a placeholder of the lock's own script",
         lockWithTemplate(templateWith(kGoodForm + "<#REFRESHPAGE>")),
         kExitUsage,
         {QString::fromLatin1(kTemplateMissingMessage), QStringLiteral("<#REFRESHPAGE>")},
         {}},
        {"a UTF-16 template",
         lockWithTemplate(utf16le(templateWith(kGoodForm))),
         kExitUsage,
         {QString::fromLatin1(kTemplateMissingMessage), QStringLiteral("UTF-16")},
         {}},
        {"a template that works",
         lockWithTemplate(templateWith(kGoodForm)),
         kExitDone,
         {},
         {QStringLiteral("site/index.html"), QStringLiteral("site/about.htm")}},
    };

    // The rows' folders are row0, row1 and so on, in the order of the rows.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        SCOPED_TRACE(row.name);
        const QString folder = QStringLiteral("row%1").arg(r);
        // Each row gets a fresh copy of the same three site files.
        dir.write(folder + QStringLiteral("/site/index.html"), kIndex);
        dir.write(folder + QStringLiteral("/site/about.htm"), kAbout);
        dir.write(folder + QStringLiteral("/site/style.css"), kStyle);
        // An earlier row may have left default.ini behind.
        QFile::remove(install + QStringLiteral("/default.ini"));
        // The command runs before the snapshot, so what it writes, such as pw.txt, o.ini or an
        // earlier lock, is part of before and must come out unchanged.
        const QStringList arguments = row.command(dir, folder);
        const QHash<QString, QByteArray> before = snapshot(dir.filePath(folder));

        EXPECT_EQ(run(arguments), row.exitCode) << err.toStdString();
        for (const QString& message : row.messages) {
            EXPECT_TRUE(err.contains(message)) << message.toStdString() << "\n" << err.toStdString();
        }
        // A usage error prints nothing on standard output.
        if (row.exitCode == kExitUsage) {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }

        const QHash<QString, QByteArray> after = snapshot(dir.filePath(folder));
        // Every file that was there keeps its bytes, except the locked pages. Each of those ends
        // with the page comment and has a backup holding the bytes it had.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (row.locked.contains(it.key())) {
                EXPECT_TRUE(after.value(it.key()).endsWith(kPageComment)) << it.key().toStdString();
                EXPECT_EQ(after.value(it.key() + QLatin1String(kBackupSuffix)), it.value()) << it.key().toStdString();
            } else {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            // A new file is allowed only as the backup of a page in locked; chopped(8) takes off
            // as many characters as .PreLock has.
            const bool backupOfLocked =
                it.key().endsWith(QLatin1String(kBackupSuffix)) && row.locked.contains(it.key().chopped(8));
            EXPECT_TRUE(before.contains(it.key()) || backupOfLocked) << "new file " << it.key().toStdString();
        }
    }
}

// A password file saved with a byte-order mark locks with the password typed,
// and un-lock of the backup copy puts the page back.
TEST_F(CliRefusalTest, PasswordFileMarkIsNoPartOfThePasswordAndTheBackupUnlocks) {
    const QString page = dir.write(QStringLiteral("site/index.html"), kIndex);
    // The mark and the CRLF line end are not part of the password: it is secret.
    const QString pw = dir.write(QStringLiteral("pw.txt"), "\xEF\xBB\xBFsecret\r\n");
    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), pw, page}), kExitDone)
        << err.toStdString();
    // Opening the page with secret alone shows that the mark was dropped.
    EXPECT_TRUE(selvane::testing::unlockedContent(TempDir::read(page), "secret").contains("Welcome home"));

    const QString utf16 = dir.write(QStringLiteral("pw16.txt"), utf16le("secret"));
    // A UTF-16 password file is refused by its name rather than read as a password.
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), utf16, page}), kExitUsage);
    EXPECT_TRUE(err.contains(QStringLiteral("pw16.txt is UTF-16 text"))) << err.toStdString();

    // Naming the backup instead of the page still un-locks the page: its bytes come back and the
    // backup goes.
    EXPECT_EQ(run({QStringLiteral("unlock"), page + QLatin1String(kBackupSuffix)}), kExitDone) << err.toStdString();
    EXPECT_EQ(TempDir::read(page), kIndex);
    EXPECT_FALSE(QFileInfo::exists(page + QLatin1String(kBackupSuffix)));

    // Un-lock with nothing named is a usage error.
    EXPECT_EQ(run({QStringLiteral("unlock")}), kExitUsage);
    EXPECT_TRUE(err.contains(QStringLiteral("No pages to un-lock.")));
}

/*
 * Tests the command-line front end by running it against a temporary installation and site, then
 * checking exit codes, printed text and the bytes left on disk. Most tests go through the
 * fixture's run helper, which keeps stdout and stderr in fields for the asserts that follow. Tests
 * that kill, trace or race the program start the built selvane-cli binary directly with QProcess.
 * Before each test, SetUp writes the shared state into a fresh TempDir: an install folder holding
 * the templates, the site path and a password file. Pages come from pageBytes, so any page's
 * original can be rebuilt from its number and compared with the page or its ".PreLock" backup.
 */
#include "cli/CliApp.h"
#include "engine/Backup.h"
#include "engine/LockSettings.h"
#include "store/IniFile.h"
#include "jobs/LockJob.h"

#include "support/CliRun.h"
#include "support/LockedContent.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::TempDir;
using selvane::testing::installTemplates;

namespace {

// Builds a small HTML page whose paragraph repeats one letter 200+n times, with the letter cycling
// by n%26. For example, n=0 gives 200 'a's and n=27 gives 227 'b's, so every page number yields
// distinct bytes.
QByteArray pageBytes(int n) {
    return "<html><head><title>Page " + QByteArray::number(n) + "</title></head><body><p>" +
           QByteArray(200 + n, 'a' + static_cast<char>(n % 26)) + "</p></body></html>";
}

// Starts the program, kills it after delayMs, and tells whether it was still
// running then; nothing when it did not start.
std::optional<bool> killAfter(const QString& program, const QStringList& arguments, int delayMs) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    // A program that cannot be launched yields nullopt, and every caller asserts has_value before
    // reading the result.
    if (!process.waitForStarted()) return std::nullopt;
    QThread::msleep(static_cast<unsigned long>(delayMs));
    // The state is sampled before the kill: true means the job was cut off while still working,
    // false means it had already exited.
    const bool running = process.state() == QProcess::Running;
    process.kill();
    // Waiting reaps the process, so nothing is still writing when the caller inspects the files.
    process.waitForFinished();
    return running;
}

// Every test gets its own TempDir through this fixture, so installs, sites and settings files
// never carry over between tests.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        install = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(install);
        installTemplates(install);
        site = dir.filePath(QStringLiteral("site"));
        // The file has two CRLF-terminated lines, and later tests unlock with "open sesame". They
        // therefore expect only the first line, without its line ending, to be taken as the
        // password.
        passwordFile = dir.write(QStringLiteral("password.txt"), "open sesame\r\nsecond line\r\n");
    }

    // Runs the CLI in the install folder with optional stdin text. Each call overwrites out and
    // err, so asserts on them refer to the latest run only.
    int run(const QStringList& arguments, const QString& input = {}) {
        const selvane::testing::CliRun result = selvane::testing::runCli(install, arguments, input);
        out = result.out;
        err = result.err;
        return result.code;
    }

    QStringList writeSite(int count) {
        QStringList pages;
        for (int n = 0; n < count; ++n) {
            // Every third page, counting from n=0, goes into sub/ as .html and the rest stay at
            // the top as .htm. With 7 pages, numbers 0, 3 and 6 land in sub/, which exercises both
            // folder recursion and both extensions.
            const QString name = n % 3 == 0 ? QStringLiteral("sub/page%1.html").arg(n)
                                            : QStringLiteral("page%1.htm").arg(n);
            pages.append(dir.write(QStringLiteral("site/") + name, pageBytes(n)));
        }
        return pages;
    }

    TempDir dir;
    QString install;
    QString site;
    QString passwordFile;
    QString out;
    QString err;
};

}  // namespace

// Seven pages plus server.php make the 8 protected files, while notes.txt is not a page and is
// left untouched.
TEST_F(CliTest, LockAndUnlockOfAFolderRoundTripEveryPage) {
    const QStringList pages = writeSite(7);
    dir.write(QStringLiteral("site/notes.txt"), "not a page");
    dir.write(QStringLiteral("site/server.php"), "<?php echo 'hi'; ?>");

    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, site}), kExitDone)
        << err.toStdString();
    // The count, the note that the backups must not be uploaded, and what
    // became of the site's other files, in the command line's words.
    EXPECT_TRUE(out.endsWith(QStringLiteral("8 file(s) have been protected.\n\n") +
                             BackupUploadWarning(JobVoice::CommandLine) + QStringLiteral("\n\n") +
                             SiteFilesNote(false, JobVoice::CommandLine) + u'\n'))
        << out.toStdString();
    // The command-line voice prints no progress lines containing "step", and the whole output is
    // exactly 13 lines.
    EXPECT_FALSE(out.contains(QStringLiteral("step"))) << out.toStdString();
    EXPECT_EQ(out.count(u'\n'), 13);
    for (int n = 0; n < pages.size(); ++n) {
        const QByteArray locked = TempDir::read(pages[n]);
        EXPECT_TRUE(locked.endsWith(kPageComment));
        EXPECT_FALSE(locked.contains(pageBytes(n)));
        // The backup beside each page holds the untouched original bytes.
        EXPECT_EQ(TempDir::read(pages[n] + u".PreLock"), pageBytes(n));
    }
    EXPECT_EQ(TempDir::read(site + u"/notes.txt"), "not a page");

    EXPECT_EQ(run({QStringLiteral("unlock"), site}), kExitDone) << err.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("8 file(s) have been restored.\n")));
    for (int n = 0; n < pages.size(); ++n) {
        EXPECT_EQ(TempDir::read(pages[n]), pageBytes(n));
        EXPECT_FALSE(QFileInfo::exists(pages[n] + u".PreLock"));
    }
    // The PHP file was locked too, so the unlock must bring its source back exactly.
    EXPECT_EQ(TempDir::read(site + u"/server.php"), "<?php echo 'hi'; ?>");
}

TEST_F(CliTest, IfLockedChoosesWhatHappensToLockedPages) {
    const QStringList pages = writeSite(2);
    const QStringList lock{QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile};
    ASSERT_EQ(run(lock + pages), kExitDone);
    const QByteArray first = TempDir::read(pages[0]);

    // Not a terminal: skip by default, and say that not every page was done.
    EXPECT_EQ(run(lock + pages), kExitPartly);
    // Without a terminal the default is to skip already-locked pages, so this run counts zero and
    // exits partly.
    EXPECT_TRUE(out.contains(QStringLiteral("0 file(s) have been protected.")));
    // The skipped page is byte-identical to the result of the first lock.
    EXPECT_EQ(TempDir::read(pages[0]), first);

    EXPECT_EQ(run(lock + QStringList{QStringLiteral("--if-locked"), QStringLiteral("relock")} + pages),
              kExitDone);
    EXPECT_TRUE(out.contains(QStringLiteral("2 file(s) have been protected.")));
    // Re-locking works from the existing backup and does not replace it with the already-locked
    // page.
    EXPECT_EQ(TempDir::read(pages[0] + u".PreLock"), pageBytes(0));  // still the original

    EXPECT_EQ(run(lock + QStringList{QStringLiteral("--if-locked=stop")} + pages), kExitPartly);
    EXPECT_TRUE(out.contains(QStringLiteral("0 file(s) have been protected.")));

    // Asked on the terminal: skip the first, re-lock the second.
    const QStringList ask = lock + QStringList{QStringLiteral("--if-locked"), QStringLiteral("ask")} + pages;
    // The answer "x" is not accepted and the question is asked again. Then "s" skips the first
    // page and "r" re-locks the second. One skip makes the run partly done.
    EXPECT_EQ(run(ask, QStringLiteral("x\ns\nr\n")), kExitPartly);
    // Three prompts: one repeated after the invalid answer, plus one for each page.
    EXPECT_EQ(err.count(QStringLiteral("This file has been locked before:")), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("1 file(s) have been protected.")));
}

// A path that does not exist does not stop the run: the page that does exist is still locked, and
// the missing one lowers the exit code to partly done.
TEST_F(CliTest, MissingPagesArePassedOverAndCountAsNotDone) {
    const QStringList pages = writeSite(1);
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, pages[0],
                   dir.filePath(QStringLiteral("gone.html"))}),
              kExitPartly);
    EXPECT_TRUE(out.contains(QStringLiteral("1 file(s) have been protected.")));
}

TEST_F(CliTest, BadUsageAndUnreadableInputExitWithTwo) {
    const QStringList pages = writeSite(1);
    struct Row {
        QStringList arguments;
        const char* error;
    };
    // Each row pairs arguments with a piece of text that stderr must contain when the run ends
    // with the usage exit code.
    const QList<Row> rows{
        {{}, "Usage:"},
        {{QStringLiteral("frobnicate")}, "Unknown command"},
        {{QStringLiteral("lock"), QStringLiteral("--bogus")}, "Unknown option"},
        {{QStringLiteral("lock"), QStringLiteral("--if-locked"), QStringLiteral("maybe")}, "--if-locked"},
        {{QStringLiteral("lock"), QStringLiteral("--password-file")}, "needs a value"},
        {{QStringLiteral("unlock"), QStringLiteral("--no-backup")}, "Unknown option"},
        {{QStringLiteral("lock"), QStringLiteral("--password-file"), dir.filePath(QStringLiteral("none"))},
         "Cannot read the password file"},
        {{QStringLiteral("lock"), QStringLiteral("--options"), dir.filePath(QStringLiteral("none.ini")), pages[0]},
         "Config File Not Found: "},
        {{QStringLiteral("lock"), QStringLiteral("--project"), dir.filePath(QStringLiteral("none.prj")), pages[0]},
         "Config File Not Found: "},
        {{QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, QStringLiteral("--template"),
          dir.filePath(QStringLiteral("none.htm")), pages[0]},
         "Specified template file does not exist!\n\n"},
        {{QStringLiteral("lock"), QStringLiteral("--password-file"), dir.write(QStringLiteral("blank.txt"), "   \n"), pages[0]},
         "Please enter a password."}};
    // Rows cover unknown commands and options, a missing option value, unreadable password,
    // options, project and template files, and a password that is only blanks.
    for (const Row& row : rows) {
        EXPECT_EQ(run(row.arguments), kExitUsage)
            << row.arguments.join(u' ').toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(row.error))) << row.error << ": " << err.toStdString();
    }
    // Even the rows that name the page as a target left it unchanged, because each of them failed
    // before locking anything.
    EXPECT_EQ(TempDir::read(pages[0]), pageBytes(0));

    // Help is not a usage error: it exits done and lists --if-locked on stdout.
    EXPECT_EQ(run({QStringLiteral("--help")}), kExitDone);
    EXPECT_TRUE(out.contains(QStringLiteral("--if-locked")));
}

TEST_F(CliTest, SettingsComeFromTheOptionsFileOrTheInstallation) {
    const QStringList pages = writeSite(1);
    // default.ini of the installation chooses single-password mode with its password.
    QFile::remove(install + u"/config.ini");
    // With config.ini removed, default.ini in the installation supplies single-password mode and
    // its password, so no --password-file is needed.
    dir.write(QStringLiteral("install/default.ini"), "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=fromdefault\r\n");
    EXPECT_EQ(run({QStringLiteral("lock"), pages[0]}), kExitDone) << err.toStdString();
    EXPECT_EQ(run({QStringLiteral("unlock"), pages[0]}), kExitDone);

    // The options file's empty SinglePassword is used instead of default.ini's password, and the
    // run fails asking for one.
    const QString options = dir.write(QStringLiteral("o.ini"), "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=\r\n");
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--options"), options, pages[0]}), kExitUsage);
    EXPECT_TRUE(err.contains(QStringLiteral("Please enter a password.")));
}

TEST_F(CliTest, StrongDrawsTheSiteSaltOnceAndKeepsItInTheSettingsFile) {
    // One page, locked again from its backup by every run: the settings are at stake.
    dir.write(QStringLiteral("a.html"), "<html><body><p>A</p></body></html>");
    const QString project = dir.write(
        QStringLiteral("site.prj"),
        "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=pw\r\n\r\n[FILELIST]\r\nFILE0=a.html\r\n");
    const QString relock = QStringLiteral("--if-locked=relock");
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--project"), project}), kExitDone) << err.toStdString();
    // A compatible-mode lock writes no StrongSalt into the project file.
    EXPECT_FALSE(TempDir::read(project).contains("StrongSalt"));  // compatible mode draws nothing

    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--strong"), relock, QStringLiteral("--project"), project}),
              kExitDone)
        << err.toStdString();
    const IniFile first = IniFile::parse(TempDir::read(project));
    const QByteArray salt = first.readString("SELVANE", "StrongSalt", {});
    // The stored salt is twice kStrongSaltSize characters long, two characters for each salt byte.
    EXPECT_EQ(salt.size(), 2 * kStrongSaltSize);
    EXPECT_EQ(first.readString("SELVANE", "SinglePassword", {}), "pw");
    // Strong mode chosen by the flag is not saved as an Encryption key, though the salt is.
    EXPECT_FALSE(first.hasKey("SELVANE", "Encryption"));  // --strong overrides, it does not store

    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--strong"), relock, QStringLiteral("--project"), project}),
              kExitDone);
    // A second strong run reuses the stored salt instead of drawing a new one.
    EXPECT_EQ(IniFile::parse(TempDir::read(project)).readString("SELVANE", "StrongSalt", {}), salt);

    // Encryption=1 in an options file selects strong mode without --strong. The salt is then drawn
    // into that options file and differs from the project's.
    const QString options = dir.write(QStringLiteral("o.ini"), "[SELVANE]\r\nSingleMode=1\r\nEncryption=1\r\n");
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--options"), options, relock, QStringLiteral("--password-file"),
                   passwordFile, dir.filePath(QStringLiteral("a.html"))}),
              kExitDone)
        << err.toStdString();
    const QByteArray optionsSalt = IniFile::parse(TempDir::read(options)).readString("SELVANE", "StrongSalt", {});
    EXPECT_EQ(optionsSalt.size(), 2 * kStrongSaltSize);
    EXPECT_NE(optionsSalt, salt);

    // --strong is accepted only by lock; unlock rejects it as an unknown option.
    EXPECT_EQ(run({QStringLiteral("unlock"), QStringLiteral("--strong")}), kExitUsage);
    EXPECT_TRUE(err.contains(QStringLiteral("Unknown option")));
}

// The cryptography libraries are opened by the jobs that need them only: a
// compatible job, an un-lock and the help never load them.
TEST_F(CliTest, CryptographyLibrariesAreLoadedOnlyByJobsThatNeedThem) {
    // The binary is run directly rather than through runCli, so the templates are installed next
    // to it.
    const QString program = QStringLiteral(SELVANE_BIN_DIR "/selvane-cli");
    installTemplates(QStringLiteral(SELVANE_BIN_DIR));
    // Strong mode at its lowest costs, to keep the test short.
    const QString options = dir.write(QStringLiteral("fast.ini"),
                                      "[SELVANE]\r\nSingleMode=1\r\nStrongIterations=100000\r\nPhpHashCost=4\r\n");
    const auto loadedBy = [&](const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With LD_DEBUG=files, the glibc dynamic loader logs each shared object it opens to stderr
        // as "file=<name>", and the lambda searches that log.
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // Strong runs can be slow, so each one gets up to 120 seconds.
        EXPECT_TRUE(process.waitForFinished(120000));
        const QByteArray log = process.readAllStandardError();
        EXPECT_EQ(process.exitCode(), kExitDone) << log.right(2000).toStdString();
        QStringList loaded;
        // The check is a substring match, so versioned names such as libcrypto.so followed by a
        // version suffix also count.
        for (const char* library : {"libcrypto.so", "libcrypt.so", "libargon2.so"}) {
            if (log.contains(QByteArray(QByteArray("file=") + library))) loaded.append(QString::fromLatin1(library));
        }
        return loaded;
    };
    const QString html = dir.write(QStringLiteral("site/a.html"), "<html><body><p>A</p></body></html>");
    const QString php = dir.write(QStringLiteral("site/b.php"), "<?php echo 'B'; ?>");
    const QStringList lock{QStringLiteral("lock"), QStringLiteral("--options"), options, QStringLiteral("--password-file"),
                           passwordFile, QStringLiteral("--if-locked=relock")};

    EXPECT_EQ(loadedBy({QStringLiteral("--help")}), QStringList{});
    // A compatible lock of both an HTML page and a PHP page opens none of the three libraries, and
    // neither do help and unlock.
    EXPECT_EQ(loadedBy(lock + QStringList{html, php}), QStringList{});
    EXPECT_EQ(loadedBy({QStringLiteral("unlock"), html, php}), QStringList{});
    // A strong HTML page needs only libcrypto, while a strong PHP page also needs libcrypt.
    // libargon2 is loaded by none of these runs.
    EXPECT_EQ(loadedBy(lock + QStringList{QStringLiteral("--strong"), html}), QStringList{QStringLiteral("libcrypto.so")});
    EXPECT_EQ(loadedBy(lock + QStringList{QStringLiteral("--strong"), php}),
              (QStringList{QStringLiteral("libcrypto.so"), QStringLiteral("libcrypt.so")}));
    EXPECT_TRUE(TempDir::read(html).endsWith(kPageComment));
    // The locked PHP page checks its password with password_verify.
    EXPECT_TRUE(TempDir::read(php).contains("password_verify"));
}

// A job killed at any moment leaves every page either as it was or completely
// locked with its original in the backup copy.
TEST_F(CliTest, KilledJobsNeverLeaveAHalfWrittenPage) {
    const QString program = QStringLiteral(SELVANE_BIN_DIR "/selvane-cli");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    installTemplates(QStringLiteral(SELVANE_BIN_DIR));

    QStringList pages;
    for (int n = 0; n < 120; ++n) {
        QByteArray body = pageBytes(n);
        // Each page is padded with 40000 'z' bytes, about 4.8 MB over 120 pages, so a run lasts
        // long enough to be killed partway.
        body.replace("<p>", QByteArray("<p>" + QByteArray(40000, 'z')));
        pages.append(dir.write(QStringLiteral("big/p%1.html").arg(n, 3, 10, QLatin1Char('0')), body));
    }
    const auto original = [](const QString& page) {
        // The original is rebuilt from the file name: "p007" loses its "p" to give "007", which
        // converts to 7.
        QByteArray body = pageBytes(QFileInfo(page).baseName().mid(1).toInt());
        return body.replace("<p>", QByteArray("<p>" + QByteArray(40000, 'z')));
    };

    int killedMidJob = 0;
    // Longer delays let each run get further. With --if-locked skip, later rounds go past pages
    // that earlier rounds already locked.
    for (const int delayMs : {30, 90, 200, 400, 800}) {
        const std::optional<bool> killed = killAfter(
            program,
            {QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, QStringLiteral("--if-locked"),
             QStringLiteral("skip"), dir.filePath(QStringLiteral("big"))},
            delayMs);
        ASSERT_TRUE(killed.has_value());
        if (*killed) ++killedMidJob;

        for (const QString& page : pages) {
            const QByteArray bytes = TempDir::read(page);
            // A page still in its original state may already have a backup, but only one equal to
            // it. The backup is complete before the page itself is replaced.
            if (bytes == original(page)) {
                const QString backup = page + u".PreLock";
                if (QFileInfo::exists(backup)) {
                    EXPECT_EQ(TempDir::read(backup), bytes);
                }
                continue;
            }
            // Any page that differs from its original must be fully locked and have a backup
            // holding the whole original.
            EXPECT_TRUE(bytes.endsWith(kPageComment)) << page.toStdString();
            EXPECT_EQ(TempDir::read(page + u".PreLock"), original(page)) << page.toStdString();
        }
    }
    // At least one kill must land while a job is running; otherwise the rounds only saw finished
    // or unstarted runs.
    EXPECT_GT(killedMidJob, 0);
}

// An un-lock killed at any moment leaves every page either still locked with
// its original in the backup, or restored.
TEST_F(CliTest, KilledUnlockJobsNeverLoseAPage) {
    const QString program = QStringLiteral(SELVANE_BIN_DIR "/selvane-cli");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    installTemplates(QStringLiteral(SELVANE_BIN_DIR));

    const auto original = [](int n) {
        QByteArray body = pageBytes(n);
        return body.replace("<p>", QByteArray("<p>" + QByteArray(40000, 'z')));
    };
    QStringList pages;
    for (int n = 0; n < 120; ++n) {
        pages.append(dir.write(QStringLiteral("big/p%1.html").arg(n, 3, 10, QLatin1Char('0')), original(n)));
    }
    const QStringList lock{QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile,
                           dir.filePath(QStringLiteral("big"))};
    // Every page starts locked, with its original in the backup.
    ASSERT_EQ(run(lock), kExitDone) << err.toStdString();

    int killedMidJob = 0;
    for (const int delayMs : {40, 200, 600}) {
        const std::optional<bool> killed =
            killAfter(program, {QStringLiteral("unlock"), dir.filePath(QStringLiteral("big"))}, delayMs);
        ASSERT_TRUE(killed.has_value());
        if (*killed) ++killedMidJob;

        for (int n = 0; n < pages.size(); ++n) {
            const QString& page = pages[n];
            const QByteArray bytes = TempDir::read(page);
            const QString backup = page + u".PreLock";
            // A restored page may still have its backup briefly, but only one equal to the
            // restored bytes.
            if (bytes == original(n)) {
                // Restored; the backup goes right after, or stays as it was.
                if (QFileInfo::exists(backup)) {
                    EXPECT_EQ(TempDir::read(backup), bytes);
                }
                continue;
            }
            // A page that is not restored must still be a complete locked page whose backup holds
            // the original.
            EXPECT_TRUE(bytes.endsWith(kPageComment)) << page.toStdString();
            EXPECT_EQ(TempDir::read(backup), original(n)) << page.toStdString();
        }
        // Lock again what was restored, for the next round.
        ASSERT_NE(run(lock), kExitUsage) << err.toStdString();
    }
    // At least one unlock must be interrupted mid-run for the rounds to test anything.
    EXPECT_GT(killedMidJob, 0);
}

// Two runs started together on one folder: one waits for the other, so every
// page is locked once and every backup holds its original.
TEST_F(CliTest, TwoJobsAtOnceOnOneFolderLockEveryPageOnce) {
    const QString program = QStringLiteral(SELVANE_BIN_DIR "/selvane-cli");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    installTemplates(QStringLiteral(SELVANE_BIN_DIR));
    QStringList pages;
    for (int n = 0; n < 40; ++n) {
        pages.append(dir.write(QStringLiteral("site/p%1.html").arg(n, 2, 10, QLatin1Char('0')), pageBytes(n)));
    }

    QProcess first;
    QProcess second;
    for (QProcess* process : {&first, &second}) {
        process->setProgram(program);
        process->setArguments({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, site});
    }
    // Both processes are started without waiting, so their runs overlap on the same folder.
    first.start();
    second.start();
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    const QByteArray outputs = first.readAllStandardOutput() + second.readAllStandardOutput();
    // Exactly two summaries appear: one run locks all 40 pages and the other finds nothing left to
    // do.
    EXPECT_EQ(outputs.count(" file(s) have been protected."), 2) << outputs.constData();
    EXPECT_TRUE(outputs.contains("40 file(s) have been protected.")) << outputs.constData();
    EXPECT_TRUE(outputs.contains("0 file(s) have been protected.")) << outputs.constData();

    for (int n = 0; n < pages.size(); ++n) {
        const QByteArray locked = TempDir::read(pages[n]);
        // The page comment appears only once, so no page was locked over an already-locked page.
        EXPECT_EQ(locked.count(kPageComment), 1) << pages[n].toStdString();
        // Unlocking with the first line of the password file must give back the original as the
        // leading bytes of the result.
        EXPECT_EQ(selvane::testing::unlockedContent(locked, "open sesame").left(pageBytes(n).size()), pageBytes(n));
        EXPECT_EQ(TempDir::read(pages[n] + u".PreLock"), pageBytes(n)) << pages[n].toStdString();
    }
}

// A page whose name is not valid UTF-8 cannot be opened by a name made of
// text: it is named in the output and the run says not every page was done.
TEST_F(CliTest, PagesWithNamesThatAreNotUtf8AreNamedNotSkipped) {
    const QStringList pages = writeSite(3);
    // The name is built as raw bytes ending in the single byte 0xE9, which is not valid UTF-8.
    const QByteArray badName = QFile::encodeName(site) + "/caf\xe9.html";
    // POSIX open creates the file under those exact bytes, which a QString path could not express.
    // O_EXCL fails rather than reusing an existing file.
    const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "<html>caf</html>", 16), 16);
    ::close(fd);

    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, site}), kExitPartly);
    EXPECT_TRUE(out.contains(QStringLiteral("3 file(s) have been protected."))) << out.toStdString();
    // The message prints the invalid byte escaped as the text \xE9 inside the full path.
    EXPECT_TRUE(err.contains(QStringLiteral("The name of the file ") + site + QStringLiteral("/caf\\xE9.html is not valid UTF-8")))
        << err.toStdString();
    // The three pages with readable names are still locked, even though the run ends partly done.
    for (const QString& page : pages) EXPECT_TRUE(TempDir::read(page).endsWith(kPageComment));
}

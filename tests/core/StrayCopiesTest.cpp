// No copy of an original outlives a job under a name that no job cleans:
// temporary files are unnamed where the file system allows, and elsewhere
// named so that the next job in their folder removes them. Jobs are killed at
// random moments on the machine's own file system and on exFAT (no hard
// links, no unnamed files), where every backup is a copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <optional>

#include "base/FileIo.h"
#include "base/FolderLock.h"
#include "cli/CliApp.h"
#include "engine/Backup.h"
#include "support/CliRun.h"
#include "support/ExfatDisk.h"
#include "support/ScriptedInteraction.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::ExfatDisk;
using selvane::testing::installTemplates;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

QByteArray secretText(int n) {
    return "ORIGINAL-TEXT-" + QByteArray::number(n);
}

QByteArray originalPage(int n, int size) {
    return "<html><head><title>Page</title></head><body><p>" + secretText(n) +
           QByteArray(size, 'z') + "</p></body></html>";
}

// Writes a file, making its folder.
void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every file below the folder, hidden ones included.
QStringList allFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// The files that hold some original's text, other than the pages and their
// backups themselves.
QStringList strayCopies(const QString& folder, const QStringList& pages) {
    QStringList stray;
    for (const QString& file : allFiles(folder)) {
        const QString page = file.endsWith(u".PreLock") ? file.chopped(8) : file;
        if (pages.contains(page))
            continue;
        if (TempDir::read(file).contains("ORIGINAL-TEXT-"))
            stray.append(file);
    }
    return stray;
}

// Starts the program and kills it (SIGKILL) after delayMs; whether it was
// still running then.
bool killedWhileRunning(const QStringList& arguments, int delayMs) {
    QProcess process;
    process.start(QStringLiteral(SELVANE_BIN_DIR "/selvane-cli"), arguments);
    if (!process.waitForStarted())
        return false;
    QThread::msleep(static_cast<unsigned long>(delayMs));
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    return running;
}

int runToEnd(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(SELVANE_BIN_DIR "/selvane-cli"), arguments);
    process.waitForFinished(300000);
    return process.exitCode();
}

// Where the pages lie: this machine's own file system, or exFAT.
enum class Disk { Own, Exfat };

class StrayCopies : public ::testing::TestWithParam<Disk> {
protected:
    void SetUp() override {
        installTemplates(QStringLiteral(SELVANE_BIN_DIR));
        passwordFile = dir.write(QStringLiteral("password.txt"), "open sesame\n");
        if (GetParam() == Disk::Exfat) {
            disk.emplace(256 * 1024 * 1024);
            if (!disk->mounted())
                GTEST_SKIP() << disk->refusal().toStdString();
            root = disk->path();
        } else {
            root = dir.filePath(QStringLiteral("disk"));
            QDir().mkpath(root);
        }
    }

    TempDir dir;
    std::optional<ExfatDisk> disk;
    QString root;
    QString passwordFile;
};

// A lock killed at random moments whose backups are copies (an older backup
// lies beside every page): after the next run, nothing but the pages and their
// backups holds an original's text, and the un-lock after it leaves nothing
// either.
TEST_P(StrayCopies, KilledLocksLeaveNoCopyOfAnOriginal) {
    const QString site = root + QStringLiteral("/site");
    QStringList pages;
    for (int n = 0; n < 150; ++n) {
        const QString page = site + QStringLiteral("/p%1.html").arg(n, 3, 10, QLatin1Char('0'));
        put(page, originalPage(n, 30000));
        put(page + QStringLiteral(".PreLock"), "an older backup");
        pages.append(page);
    }
    const QStringList lock{QStringLiteral("lock"), QStringLiteral("--password-file"),
                           passwordFile,           QStringLiteral("--if-locked"),
                           QStringLiteral("skip"), site};

    // The kills fall within the time a whole job takes with this build on
    // this disk, so that they stop jobs midway on a fast build too.
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(runToEnd(lock), kExitDone);
    const int wholeJobMs = std::max(static_cast<int>(clock.elapsed()), 40);
    ASSERT_EQ(runToEnd({QStringLiteral("unlock"), site}), kExitDone);
    for (const QString& page : pages)
        put(page + QStringLiteral(".PreLock"), "an older backup");

    int killedMidJob = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (killedWhileRunning(lock, 10 + QRandomGenerator::global()->bounded(wholeJobMs))) {
            ++killedMidJob;
        }
        if (GetParam() == Disk::Own) {
            // Unnamed temporary files are gone with the process.
            EXPECT_EQ(strayCopies(site, pages), QStringList());
        }
        // Every page is as it was or locked, with its backup.
        for (int n = 0; n < pages.size(); ++n) {
            const QByteArray bytes = TempDir::read(pages[n]);
            if (bytes == originalPage(n, 30000))
                continue;
            EXPECT_TRUE(bytes.endsWith(kPageComment)) << pages[n].toStdString();
            EXPECT_EQ(TempDir::read(pages[n] + u".PreLock"), originalPage(n, 30000))
                << pages[n].toStdString();
        }
        // An un-lock run in between puts some pages back for the next round.
        if (round % 2 == 1) {
            EXPECT_NE(runToEnd({QStringLiteral("unlock"), site}), kExitUsage);
            EXPECT_EQ(strayCopies(site, pages), QStringList());
            for (const QString& page : pages)
                put(page + QStringLiteral(".PreLock"), "an older backup");
        }
    }
    EXPECT_GT(killedMidJob, 0);

    EXPECT_EQ(runToEnd(lock), kExitDone);
    EXPECT_EQ(strayCopies(site, pages), QStringList());
    EXPECT_EQ(runToEnd({QStringLiteral("unlock"), site}), kExitDone);
    EXPECT_EQ(strayCopies(site, pages), QStringList());
    for (int n = 0; n < pages.size(); ++n)
        EXPECT_EQ(TempDir::read(pages[n]), originalPage(n, 30000));
}

// recover writing a large page back, killed at random moments: the page stays
// locked or is whole, and after the next run no other file holds its text.
TEST_P(StrayCopies, KilledRecoverLeavesNoCopyOfThePage) {
    const QString site = root + QStringLiteral("/big");
    const QString page = site + QStringLiteral("/p.html");
    const QByteArray original = originalPage(1, 40 * 1024 * 1024);
    put(page, original);
    const QString options =
        dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    ASSERT_EQ(runToEnd({QStringLiteral("lock"), QStringLiteral("--strong"),
                        QStringLiteral("--options"), options, QStringLiteral("--password-file"),
                        passwordFile, QStringLiteral("--no-backup"), page}),
              kExitDone);
    const QByteArray locked = TempDir::read(page);
    ASSERT_FALSE(locked.contains("ORIGINAL-TEXT-"));

    const QStringList recover{QStringLiteral("recover"), QStringLiteral("--password-file"),
                              passwordFile, page};
    int killedMidJob = 0;
    for (const int delayMs : {150, 400, 700, 1000, 1500}) {
        if (!killedWhileRunning(recover, delayMs))
            continue;
        ++killedMidJob;
        const QByteArray now = TempDir::read(page);
        EXPECT_TRUE(now == locked || now == original);
        if (GetParam() == Disk::Own) {
            EXPECT_EQ(strayCopies(site, {page}), QStringList());
        }
        if (now == original)
            break;
    }
    EXPECT_GT(killedMidJob, 0);
    if (TempDir::read(page) == locked) {
        EXPECT_EQ(runToEnd(recover), kExitDone);
    }
    EXPECT_EQ(TempDir::read(page), original);
    EXPECT_EQ(strayCopies(site, {page}), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Disks, StrayCopies, ::testing::Values(Disk::Own, Disk::Exfat),
                         [](const ::testing::TestParamInfo<Disk>& disk) {
                             return disk.param == Disk::Own ? "OwnFileSystem" : "Exfat";
                         });

// What a job removes when it takes a folder: the temporary files this program
// names, left by a stopped job, and nothing else that looks like them.
TEST(StaleTempFiles, AJobRemovesOnlyWhatAStoppedJobLeft) {
    TempDir dir;
    const QString left = dir.write(QStringLiteral("site/.p.html.selvane-tmp-a1b2c3"), "ORIGINAL");
    const QString leftOfBackup =
        dir.write(QStringLiteral("site/.p.html.PreLock.selvane-tmp-zz99zz"), "ORIGINAL");
    const QStringList kept{
        dir.write(QStringLiteral("site/p.html"), "page"),
        dir.write(QStringLiteral("site/.env"), "secret"),
        dir.write(QStringLiteral("site/.p.html.selvane-tmp-a1b2c"), "a shorter suffix"),
        dir.write(QStringLiteral("site/.p.html.selvane-tmp-A1B2C3"), "capitals are never made"),
        dir.write(QStringLiteral("site/p.html.selvane-tmp-a1b2c3"), "not hidden"),
        dir.write(QStringLiteral("site/.q.html.selvane-tmp-shared"), "two names"),
        dir.write(QStringLiteral("site/sub/.p.html.selvane-tmp-a1b2c3"), "another folder"),
    };
    ASSERT_EQ(::link(QFile::encodeName(kept[5]).constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("site/shared"))).constData()),
              0);
    const QString link = dir.filePath(QStringLiteral("site/.l.html.selvane-tmp-link00"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("site/.env")), link));

    ScriptedInteraction ui;
    const Result<FolderLocks> held =
        FolderLocks::acquire({dir.filePath(QStringLiteral("site/p.html"))}, ui);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(leftOfBackup));
    for (const QString& file : kept)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempDir::read(dir.filePath(QStringLiteral("site/.env"))), "secret");
}

// A staged file has no name in its folder until it is published where the
// file system allows; elsewhere its name is one a job removes.
TEST(StaleTempFiles, AStagedFileIsUnnamedOrNamedForRemoval) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed);
        TempDir dir;
        const QString target = dir.filePath(QStringLiteral("page.html"));
        setUnnamedTempFilesAllowed(unnamed);
        Result<StagedFile> staged = stageFile(target, QByteArray("ORIGINAL"), WriteOptions{});
        setUnnamedTempFilesAllowed(true);
        ASSERT_TRUE(staged.ok()) << staged.errorMessage().toStdString();
        const QStringList waiting = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (unnamed) {
            EXPECT_TRUE(waiting.isEmpty()) << waiting.join(u' ').toStdString();
        } else {
            ASSERT_EQ(waiting.size(), 1);
            EXPECT_EQ(removeStaleTempFiles(dir.path()), 1);
            // Removed under the staged file: publishing it now fails, and
            // nothing is left.
            EXPECT_FALSE(publishStagedFile(staged.value()).ok());
            continue;
        }
        ASSERT_TRUE(publishStagedFile(staged.value()).ok());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("page.html")});
        EXPECT_EQ(TempDir::read(target), "ORIGINAL");
    }
}

}  // namespace

// Faults made for real around the lock and un-lock jobs: full disks, planted
// links, pages changed while they are locked, stale backups, owners and modes.
#include "engine/Backup.h"
#include "engine/StrongPage.h"
#include "jobs/LockJob.h"
#include "jobs/UnlockJob.h"
#include "lists/ScanFolder.h"

#include "support/LockedContent.h"
#include "support/ScriptedInteraction.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::SmallDisk;
using selvane::testing::TempDir;
using selvane::testing::unlockedContent;
using Action = LockedBeforeReply::Action;
using namespace Qt::StringLiterals;

namespace {

// An owner that is not the one running the tests.
constexpr unsigned kUid = 1234;
// setOwner asserts that chown succeeds, so tests that give files to kUid and kGid need the
// privilege to change a file's owner.
constexpr unsigned kGid = 2345;

const QByteArray kTemplate =
    "<html><head><title>Login</title><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>"
    "<form name=\"htform\" onsubmit=\"htaction();return false;\"><input type=\"password\" name=\"qvpwd\"></form>"
    "<SELVANE_ENCRYPTOPTION></body></html>";

// Builds a page of exactly size bytes for any size of 62 or more: a 44-byte opening, filler until
// 18 bytes are left, then the 18-byte closing. The filler cycles through 17 characters starting
// from seed, so different seeds give different pages; pageOfSize(500, 'a') is 500 bytes long.
QByteArray pageOfSize(qsizetype size, char seed) {
    QByteArray page = "<html><head><title>t</title></head><body><p>";
    while (page.size() < size - 18) page += static_cast<char>(seed + page.size() % 17);
    return page + "</p></body></html>";
}

struct stat statusOf(const QString& path) {
    // lstat describes a link itself, not what it points at, so owner and mode checks see a planted
    // link as a link.
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

void setOwner(const QString& path, unsigned uid, unsigned gid, unsigned mode) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

void expectOwner(const QString& path, unsigned uid, unsigned gid, unsigned mode) {
    const struct stat status = statusOf(path);
    EXPECT_EQ(status.st_uid, uid) << path.toStdString();
    EXPECT_EQ(status.st_gid, gid) << path.toStdString();
    // 07777 keeps the permission bits together with set-user-ID, set-group-ID and sticky and drops
    // the file type, so 02640 is checked whole.
    EXPECT_EQ(status.st_mode & 07777, mode) << path.toStdString();
}

QStringList namesIn(const QString& folder) {
    // Hidden and system entries are listed too, so a leftover file is seen whatever its name; an
    // entry named .filler is left out.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

// Looks through both the plain messages and the restore errors, since the jobs report failures
// through either.
bool anyMessageContains(const ScriptedInteraction& ui, const QString& text) {
    for (const auto& message : ui.messages) {
        if (message.text.contains(text)) return true;
    }
    for (const QString& error : ui.restoreErrors) {
        if (error.contains(text)) return true;
    }
    return false;
}

class PageSafetyTest : public ::testing::Test {
protected:
    // Single mode with password pw; the template is written under template/, outside the site/
    // folder that site() writes pages into.
    PageSafetyTest() {
        settings.SingleMode = true;
        settings.SinglePassword = "pw";
        settings.TemplatePath = dir.write(QStringLiteral("template/login.htm"), kTemplate);
    }

    // Returns the number of files locked, or -1 when the job itself fails; EXPECT rather than
    // ASSERT because the function returns a value.
    int lock(const QStringList& files) {
        const Result<LockJobResult> result = RunLockJob(LockJobRequest{settings, files, {}}, ui);
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.errorMessage().toStdString());
        return result.ok() ? result->count : -1;
    }
    int unlock(const QStringList& files) {
        const Result<UnlockJobResult> result = RunUnlockJob(files, ui);
        EXPECT_TRUE(result.ok());
        return result.ok() ? result->count : -1;
    }
    QString site(const QString& name, const QByteArray& bytes) { return dir.write(u"site/"_s + name, bytes); }

    TempDir dir;
    LockSettings settings;
    ScriptedInteraction ui;
};

// --- Full disks -----------------------------------------------------------

struct DiskCase {
    const char* name;
    const char* page;
    qsizetype size;
    // Strong pages are encrypted as they are written: the disk fills up
    // between, or in the middle of, the blocks of the page's content.
    bool strong = false;
};

// Joins the fixture's settings and helpers with the DiskCase parameter.
class FullDisk : public PageSafetyTest, public ::testing::WithParamInterface<DiskCase> {};

// The disk is filled to the page around every write the jobs make. Lock
// either locks the page with its original in the backup, or leaves the page
// as it was with no backup and says so; un-lock either restores the page and
// removes the backup, or leaves both as they were and says so.
TEST_P(FullDisk, LockAndUnlockLoseNothing) {
    // A 512 KiB file system whose free room the test sets; when it cannot be mounted, the test is
    // skipped with the reason given.
    SmallDisk disk(512 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();
    const QString page = disk.filePath(QString::fromLatin1(GetParam().page));
    const QString backup = BackupPathOf(page);
    const QByteArray original = pageOfSize(GetParam().size, 'a');
    // A fixed salt and the minimum iteration count keep the strong case quick.
    if (GetParam().strong) {
        settings.Encryption = kEncryptionStrong;
        settings.StrongSalt = QByteArray(kStrongSaltSize, '\x42');
        settings.StrongIterations = kStrongIterationsMinimum;
    }

    // Room for the backup and the locked page, whatever the page kind.
    const qsizetype pagesNeeded = (original.size() * 4) / 4096 + 3;

    int lockFailed = 0;
    int lockDone = 0;
    // freePages runs from 0 to pagesNeeded inclusive: for 20000 bytes that is 80000 / 4096 = 19,
    // plus 3, so 23 rounds from a full disk to enough room.
    for (qsizetype freePages = 0; freePages <= pagesNeeded; ++freePages) {
        SCOPED_TRACE(::testing::Message() << "lock with " << freePages << " free pages");
        // Each round starts from the unlocked page with no backup and an emptied disk; the page is
        // written before the room is cut.
        disk.unfill();
        QFile::remove(backup);
        QFile::remove(page);
        ASSERT_TRUE(writeFileAtomically(page, original).ok());
        disk.leaveFree(freePages * 4096);
        // A fresh interaction, so messages from earlier rounds cannot satisfy this round's checks.
        ui = ScriptedInteraction{};

        if (lock({page}) == 1) {
            ++lockDone;
            EXPECT_TRUE(TempDir::read(page).endsWith(kPageComment));
            if (GetParam().strong) {
                const Result<StrongPageContent> opened = DecryptStrongPage(TempDir::read(page), "pw");
                ASSERT_TRUE(opened.ok()) << opened.errorMessage().toStdString();
                EXPECT_EQ(opened->bytes, original);
            }
            EXPECT_EQ(TempDir::read(backup), original);
            // Only the page and its backup are left: no temporary file survives a successful lock.
            EXPECT_EQ(namesIn(disk.path()), (QStringList{QFileInfo(page).fileName(), QFileInfo(backup).fileName()}));
        } else {
            ++lockFailed;
            EXPECT_EQ(TempDir::read(page), original);
            EXPECT_FALSE(QFileInfo::exists(backup));
            EXPECT_TRUE(anyMessageContains(ui, QStringLiteral("there is no space left on the device")));
            // A full disk is no read-only file.
            EXPECT_FALSE(anyMessageContains(ui, QStringLiteral("read-only")));
            // The page alone: neither a backup nor a temporary file remains after a failed lock.
            EXPECT_EQ(namesIn(disk.path()), QStringList{QFileInfo(page).fileName()});
        }
    }
    EXPECT_GT(lockFailed, 1);  // at the backup and at the page
    // Some room in the range must be enough, or the failure checks would prove nothing.
    EXPECT_GT(lockDone, 0);

    // The backup is put back by a rename, which needs no room; a backup with
    // a second name elsewhere may be another file and is refused, whatever
    // room there is.
    for (const bool backupHasSecondName : {false, true}) {
        const QString secondName = disk.filePath(QStringLiteral("second-name"));
        int unlockFailed = 0;
        int unlockDone = 0;
        for (qsizetype freePages = 0; freePages <= pagesNeeded; ++freePages) {
            SCOPED_TRACE(::testing::Message() << "unlock with " << freePages << " free pages"
                                              << (backupHasSecondName ? ", backup copied" : ", backup renamed"));
            disk.unfill();
            QFile::remove(backup);
            QFile::remove(secondName);
            ASSERT_TRUE(writeFileAtomically(page, original).ok());
            ui = ScriptedInteraction{};
            // Each round locks with the whole disk free, so only the un-lock meets the lack of
            // room.
            ASSERT_EQ(lock({page}), 1);
            if (backupHasSecondName) {
                // A hard link gives the backup two names, which the un-lock must refuse.
                ASSERT_EQ(::link(QFile::encodeName(backup).constData(), QFile::encodeName(secondName).constData()), 0);
            }
            const QByteArray locked = TempDir::read(page);
            disk.leaveFree(freePages * 4096);
            ui = ScriptedInteraction{};
            // Queues one reply for the restore-error question that a failing un-lock asks.
            ui.restoreErrorReplies.append(RestoreErrorReply{false, false});

            if (unlock({page}) == 1) {
                ++unlockDone;
                EXPECT_EQ(TempDir::read(page), original);
                EXPECT_FALSE(QFileInfo::exists(backup));
                EXPECT_EQ(ui.messages.last().text, QStringLiteral("1 file(s) have been restored."));
            } else {
                ++unlockFailed;
                // A failed un-lock leaves the locked page and the backup exactly as they were.
                EXPECT_EQ(TempDir::read(page), locked);
                EXPECT_EQ(TempDir::read(backup), original);
                ASSERT_EQ(ui.restoreErrors.size(), 1);
                // The error names the page, then the reason: the two names or the lack of space.
                EXPECT_TRUE(ui.restoreErrors[0].startsWith(QStringLiteral("Error when restore file: ") + page));
                EXPECT_TRUE(ui.restoreErrors[0].contains(backupHasSecondName
                                                             ? QStringLiteral("has 2 names (hard links)")
                                                             : QStringLiteral("there is no space left on the device")))
                    << ui.restoreErrors[0].toStdString();
                EXPECT_EQ(ui.messages.last().text, QStringLiteral("0 file(s) have been restored."));
            }
            // Any name containing .page counts as a leftover temporary file, in either branch.
            EXPECT_EQ(namesIn(disk.path()).filter(QStringLiteral(".page")).size(), 0);  // no temporary file
        }
        if (backupHasSecondName) {
            EXPECT_EQ(unlockDone, 0);
        } else {
            // Without a second name the rename needs no room, so every round must restore.
            EXPECT_EQ(unlockFailed, 0);
            EXPECT_GT(unlockDone, 0);
        }
    }
}

// Pages below and above 16k with both suffixes, and a strong page large enough for two content
// blocks.
INSTANTIATE_TEST_SUITE_P(Pages, FullDisk,
                         ::testing::Values(DiskCase{"html_below_16k", "page.html", 8400},
                                           DiskCase{"html_above_16k", "page.html", 20000},
                                           DiskCase{"php_below_16k", "page.php", 8400},
                                           DiskCase{"php_above_16k", "page.php", 20000},
                                           DiskCase{"strong_html_of_two_content_blocks", "page.html", 60000, true}),
                         [](const ::testing::TestParamInfo<DiskCase>& row) { return std::string(row.param.name); });

// --- Links ----------------------------------------------------------------

// Files outside the site whose bytes must never change: what a planted link
// points at.
class PlantedLinks : public PageSafetyTest {
protected:
    // The target sits outside site/, owned by user 0 and readable by its owner only; kSecret makes
    // any write through a link visible.
    PlantedLinks() {
        target = dir.write(QStringLiteral("outside/secret.html"), kSecret);
        setOwner(target, 0, 0, 0600);
    }
    // Checks bytes, owner and mode, so neither a write nor a chown through a link goes unseen.
    void expectTargetUntouched() {
        EXPECT_EQ(TempDir::read(target), kSecret);
        expectOwner(target, 0, 0, 0600);
    }
    static constexpr char kSecret[] = "<html>root only</html>";
    QString target;
};

TEST_F(PlantedLinks, ABackupThatIsALinkIsReplacedNotWrittenThrough) {
    const QByteArray original = pageOfSize(500, 'a');
    const QString page = site(QStringLiteral("page.html"), original);
    // A symbolic link planted where the backup goes, pointing at the target.
    ASSERT_TRUE(QFile::link(target, BackupPathOf(page)));
    ASSERT_EQ(lock({page}), 1);
    expectTargetUntouched();
    // The lock replaced the link with a real backup that holds the original.
    EXPECT_FALSE(QFileInfo(BackupPathOf(page)).isSymLink());
    EXPECT_EQ(TempDir::read(BackupPathOf(page)), original);

    // Un-lock never reads a backup through a link either.
    ASSERT_TRUE(QFile::remove(BackupPathOf(page)));
    ASSERT_TRUE(QFile::link(target, BackupPathOf(page)));
    const QByteArray locked = TempDir::read(page);
    ui.restoreErrorReplies.append(RestoreErrorReply{false, false});
    // The un-lock refuses, so the locked page stays and nothing is read from the target into it.
    EXPECT_EQ(unlock({page}), 0);
    EXPECT_EQ(TempDir::read(page), locked);
    expectTargetUntouched();
    ASSERT_EQ(ui.restoreErrors.size(), 1);
    EXPECT_TRUE(ui.restoreErrors[0].contains(QStringLiteral("is a symbolic link")));
}

TEST_F(PlantedLinks, APageThatIsALinkIsNeitherLockedNorRestored) {
    for (const char* name : {"page.html", "page.php"}) {
        SCOPED_TRACE(name);
        ui = ScriptedInteraction{};
        const QString page = dir.filePath(u"site/"_s + QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(page).absolutePath());
        // The page itself is a link to the target outside the site.
        ASSERT_TRUE(QFile::link(target, page));
        EXPECT_EQ(lock({page}), 0);
        expectTargetUntouched();
        EXPECT_FALSE(QFileInfo::exists(BackupPathOf(page)));  // no copy of the target beside the page
        EXPECT_TRUE(anyMessageContains(ui, QStringLiteral("symbolic link")));

        // A real backup beside the linked page, which the un-lock must leave alone.
        site(QString::fromLatin1(name) + u".PreLock"_s, "backup text");
        ui.restoreErrorReplies.append(RestoreErrorReply{false, false});
        EXPECT_EQ(unlock({page}), 0);
        expectTargetUntouched();
        EXPECT_EQ(TempDir::read(BackupPathOf(page)), "backup text");
        EXPECT_TRUE(anyMessageContains(ui, QStringLiteral("symbolic link")));
    }
}

TEST_F(PlantedLinks, ScansStayInsideTheChosenFolder) {
    const QString inside = site(QStringLiteral("real.html"), "inside");
    site(QStringLiteral("sub/deep.html"), "deep");
    // Three links: one to a page inside the folder, one to a file outside it, one to the outside
    // folder.
    ASSERT_TRUE(QFile::link(inside, dir.filePath(QStringLiteral("site/alias.html"))));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("site/escape.html"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), dir.filePath(QStringLiteral("site/out"))));

    const QString root = dir.filePath(QStringLiteral("site"));
    FolderScan scan = ScanFolderForPages(root, true);
    scan.pages.sort();
    // The link inside the folder is listed by its target's name.
    EXPECT_EQ(scan.pages, (QStringList{root + u"/real.html"_s, root + u"/sub/deep.html"_s}));
    // Only the file link out is refused; the folder link out is neither followed nor reported, and
    // the inside link adds no second entry.
    ASSERT_EQ(scan.refused.size(), 1);
    EXPECT_TRUE(scan.refused[0].contains(root + u"/escape.html"_s));
    EXPECT_TRUE(scan.refused[0].contains(QStringLiteral("outside the folder")));
}

TEST_F(PageSafetyTest, AHardLinkedPageIsRefused) {
    const QByteArray original = pageOfSize(500, 'h');
    const QString page = site(QStringLiteral("page.html"), original);
    const QString other = dir.filePath(QStringLiteral("other.html"));
    // The page gains a second name outside the site.
    ASSERT_EQ(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()), 0);
    EXPECT_EQ(lock({page}), 0);
    EXPECT_EQ(TempDir::read(page), original);
    EXPECT_EQ(TempDir::read(other), original);
    EXPECT_FALSE(QFileInfo::exists(BackupPathOf(page)));
    EXPECT_TRUE(anyMessageContains(ui, QStringLiteral("2 names (hard links)")));
}

// The original file itself becomes the backup; a lock stopped after naming
// it and before replacing the page leaves the backup as the page's second
// name, and the next lock goes on from there.
TEST_F(PageSafetyTest, TheBackupIsTheOriginalFileItself) {
    const QByteArray original = pageOfSize(500, 'o');
    const QString page = site(QStringLiteral("page.html"), original);
    const QString backup = BackupPathOf(page);
    struct stat before {};
    // Inode, link count and modification time are taken before the lock; equal values on the
    // backup afterwards show that the original file was renamed, not copied.
    ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &before), 0);
    ASSERT_EQ(lock({page}), 1);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(unlock({page}), 1);
    EXPECT_EQ(TempDir::read(page), original);

    // Stopped between the two steps: page and backup are one file.
    ASSERT_EQ(::link(QFile::encodeName(page).constData(), QFile::encodeName(backup).constData()), 0);
    ui = ScriptedInteraction{};
    EXPECT_EQ(unlock({page}), 0);  // not locked: both stay
    EXPECT_EQ(TempDir::read(page), original);
    EXPECT_EQ(TempDir::read(backup), original);
    ui = ScriptedInteraction{};
    // The lock goes on from the half-done state: it locks the page, keeps the backup and does not
    // complain of hard links.
    ASSERT_EQ(lock({page}), 1);
    EXPECT_TRUE(TempDir::read(page).endsWith(kPageComment));
    EXPECT_EQ(TempDir::read(backup), original);
    EXPECT_FALSE(anyMessageContains(ui, QStringLiteral("hard links")));
}

// --- A page changed while it is locked ----------------------------------

// Another program saves the page while the job encrypts it.
class EditorMidJob : public ScriptedInteraction {
public:
    // Runs the editor only on the job's second call to keepResponsive; every other call does
    // nothing.
    void keepResponsive() override {
        if (++calls != 2) return;
        QProcess editor;
        // With sh -c the first argument after the script becomes $0 and the next $1, so the page
        // path is $0 and the new text is $1.
        editor.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > \"$0\""),
                                                 page, QString::fromLatin1(kVersion2)});
        editor.waitForFinished();
        // rewritten records whether the shell wrote the page, so the test can tell a job that saw
        // no change from an editor that never ran.
        rewritten = editor.exitCode() == 0;
    }
    static constexpr char kVersion2[] = "<html>version 2</html>";
    QString page;
    int calls = 0;
    bool rewritten = false;
};

TEST_F(PageSafetyTest, APageRewrittenBetweenReadAndReplaceIsLeftAsTheEditorSavedIt) {
    const QString page = site(QStringLiteral("page.html"), pageOfSize(60000, 'v'));
    EditorMidJob editor;
    editor.page = page;
    const Result<LockJobResult> result = RunLockJob(LockJobRequest{settings, {page}, {}}, editor);
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(editor.rewritten);
    // The job as a whole succeeds but locks nothing and keeps no backup.
    EXPECT_EQ(result->count, 0);
    EXPECT_EQ(TempDir::read(page), EditorMidJob::kVersion2);
    EXPECT_FALSE(QFileInfo::exists(BackupPathOf(page)));
    ASSERT_FALSE(editor.messages.isEmpty());
    EXPECT_TRUE(editor.messages[0].text.contains(QStringLiteral("changed by another program")));
}

// --- Locked pages with white space after the page comment ----------------

TEST_F(PageSafetyTest, ALineBreakAfterThePageCommentKeepsThePageLocked) {
    for (const char* name : {"page.html", "page.php", "page.asp"}) {
        // Suffixes of CRLF, LF, and a mix of blanks, tabs and line breaks.
        for (const char* tail : {"\r\n", "\n", "\n\n \t\r\n"}) {
            SCOPED_TRACE(::testing::Message() << name << " + " << QByteArray(tail).toHex().constData());
            ui = ScriptedInteraction{};
            const QByteArray original = pageOfSize(400, 'w');
            const QString page = site(QString::fromLatin1(name), original);
            // Each round reuses the file name, so the previous round's backup is removed first.
            QFile::remove(BackupPathOf(page));
            ASSERT_EQ(lock({page}), 1);
            QFile file(page);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(tail);
            file.close();
            const QByteArray edited = TempDir::read(page);

            // The second lock must still see the page as locked and ask once; the queued Skip
            // answer leaves the page as edited.
            ui.lockedBeforeReplies.append(LockedBeforeReply{Action::Skip, false});
            EXPECT_EQ(lock({page}), 0);
            EXPECT_EQ(ui.lockedBeforeQuestions, QStringList{page});
            EXPECT_EQ(TempDir::read(page), edited);
            EXPECT_EQ(TempDir::read(BackupPathOf(page)), original);

            // The un-lock also still recognises the page as locked and restores the original.
            EXPECT_EQ(unlock({page}), 1);
            EXPECT_EQ(TempDir::read(page), original);
        }
    }
}

// --- Stale backups --------------------------------------------------------

TEST_F(PageSafetyTest, UnlockRestoresOnlyOverALockedPage) {
    const QString page = site(QStringLiteral("page.html"), "version 2, never locked");
    // A backup beside a page that was never locked.
    site(QStringLiteral("page.html.PreLock"), "version 1");
    // One queued reply for the restore error that the refusal raises.
    ui.restoreErrorReplies.append(RestoreErrorReply{false, false});
    EXPECT_EQ(unlock({page}), 0);
    EXPECT_EQ(TempDir::read(page), "version 2, never locked");
    EXPECT_EQ(TempDir::read(BackupPathOf(page)), "version 1");
    ASSERT_EQ(ui.restoreErrors.size(), 1);
    EXPECT_EQ(ui.restoreErrors[0], QStringLiteral("The file ") + page +
                                       QStringLiteral(" is not locked, so it has not been restored: its backup would "
                                                      "replace newer text. Both files have been kept."));
}

TEST_F(PageSafetyTest, AFailedLockLeavesNoBackup) {
    const QByteArray original = pageOfSize(400, 'r');
    const QString page = site(QStringLiteral("page.html"), original);
    // Owner 0 and mode 0444 make the lock fail, and no backup may be left behind.
    setOwner(page, 0, 0, 0444);
    EXPECT_EQ(lock({page}), 0);
    EXPECT_EQ(TempDir::read(page), original);
    EXPECT_FALSE(QFileInfo::exists(BackupPathOf(page)));
}

TEST_F(PageSafetyTest, LockingWithoutBackupRemovesAnOlderBackupThatNoLongerMatches) {
    // With MakeBackup off, an older backup is kept only if it still matches its page, and its
    // removal is reported.
    settings.MakeBackup = false;
    const QString page = site(QStringLiteral("page.html"), "version 2");
    const QString same = site(QStringLiteral("same.html"), "same");
    site(QStringLiteral("page.html.PreLock"), "version 1");
    site(QStringLiteral("same.html.PreLock"), "same");
    EXPECT_EQ(lock({page, same}), 2);
    EXPECT_FALSE(QFileInfo::exists(BackupPathOf(page)));
    EXPECT_EQ(TempDir::read(BackupPathOf(same)), "same");
    EXPECT_TRUE(anyMessageContains(ui, QStringLiteral("The older backup file ") + BackupPathOf(page) +
                                           QStringLiteral(" no longer matched the page and has been removed.")));
    // The matching backup is neither removed nor mentioned.
    EXPECT_FALSE(anyMessageContains(ui, BackupPathOf(same)));
}

// --- Owner, group and mode -----------------------------------------------

TEST_F(PageSafetyTest, PagesAndBackupsKeepThePagesOwnerGroupAndMode) {
    for (const char* name : {"page.html", "page.php"}) {
        // 02640 carries set-group-ID, so the special bits are checked as well as the plain
        // permissions.
        for (const unsigned mode : {02640u, 0600u, 0664u}) {
            SCOPED_TRACE(::testing::Message() << name << " mode " << std::oct << mode);
            ui = ScriptedInteraction{};
            const QByteArray original = pageOfSize(300, 'o');
            const QString page = site(QString::fromLatin1(name), original);
            // Clears the backup left by the round before, since the name is the same each time.
            QFile::remove(BackupPathOf(page));
            setOwner(page, kUid, kGid, mode);
            ASSERT_EQ(lock({page}), 1);
            expectOwner(page, kUid, kGid, mode);
            // The backup gets the page's owner, group and mode too, as does the restored page
            // after the un-lock.
            expectOwner(BackupPathOf(page), kUid, kGid, mode);
            ASSERT_EQ(unlock({page}), 1);
            expectOwner(page, kUid, kGid, mode);
            EXPECT_EQ(TempDir::read(page), original);
        }
    }
}

TEST_F(PageSafetyTest, UnlockOfAReadOnlyPageIsARestoreFailure) {
    const QByteArray original = pageOfSize(300, 'q');
    const QString page = site(QStringLiteral("page.html"), original);
    ASSERT_EQ(lock({page}), 1);
    const QByteArray locked = TempDir::read(page);
    // Made read-only after the lock, so the un-lock fails at the page.
    setOwner(page, kUid, kGid, 0444);
    ui.restoreErrorReplies.append(RestoreErrorReply{false, false});
    EXPECT_EQ(unlock({page}), 0);
    EXPECT_EQ(TempDir::read(page), locked);
    expectOwner(page, kUid, kGid, 0444);
    // A failed restore keeps the backup with the original.
    EXPECT_EQ(TempDir::read(BackupPathOf(page)), original);
    ASSERT_EQ(ui.restoreErrors.size(), 1);
    EXPECT_TRUE(ui.restoreErrors[0].startsWith(QStringLiteral("Error when restore file: ") + page));
}

}  // namespace

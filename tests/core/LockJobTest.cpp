/*
 * The lock and unlock jobs are run against pages in a temporary folder. SetUp writes a login
 * template and sets single-password mode, and each test may change settings before it locks.
 * ScriptedInteraction stands in for the user. It records messages, progress calls and the
 * questions asked, and answers the "locked before" and restore-error questions from the reply
 * lists a test loads. Locked pages are checked on disk: a locked page ends with kPageComment, and
 * its original sits beside it as a .PreLock backup that unlock puts back. Other tests cover the
 * rows, counts and closing messages, cancel and skip, password preparation, the job guard and
 * strong-mode handling of PHP, ASP and ASP.NET pages.
 */
#include "engine/Backup.h"
#include "engine/PasswordCode.h"
#include "base/FolderLock.h"
#include "jobs/JobGuard.h"
#include "jobs/LockJob.h"
#include "jobs/VerifyPage.h"
#include "jobs/UnlockJob.h"
#include "lists/FileList.h"

#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;
using Action = LockedBeforeReply::Action;

namespace {

// SetUp writes this page and points settings.TemplatePath at it. The SELVANE tags are the places
// in the template that the lock job works on.
const QByteArray kTemplate =
    "<html><head><title>Login</title><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>"
    "<form name=\"htform\" onsubmit=\"htaction();return false;\">"
    "<input type=\"text\" name=\"qvusr\"><input type=\"password\" name=\"qvpwd\"></form>"
    "<SELVANE_ENCRYPTOPTION></body></html>";

// The content is built from the name, so each page differs and a restored page or backup can be
// matched exactly to its original.
QByteArray pageBytes(const QString& name) {
    return "<html><head><title>" + name.toLatin1() + "</title></head><body><p>Content of " +
           name.toLatin1() + "</p></body></html>";
}

class JobTest : public ::testing::Test {
protected:
    void SetUp() override {
        templatePath = dir.write(QStringLiteral("template.htm"), kTemplate);
        settings.SingleMode = true;
        // The spaces around the password let SinglePasswordIsTrimmedAndFoldedUnderPassCase check
        // that they are trimmed.
        settings.SinglePassword = "  Secret ";
        settings.TemplatePath = templatePath;
    }

    QString page(const QString& name) { return dir.write(name, pageBytes(name)); }

    // A failed job is recorded as a test failure, and a default result is returned so that the
    // checks that follow can still run.
    LockJobResult lock(const QStringList& files) {
        LockJobRequest request{settings, files, {}};
        Result<LockJobResult> result = RunLockJob(request, ui);
        EXPECT_TRUE(result.ok());
        return result.ok() ? *result : LockJobResult{};
    }

    UnlockJobResult unlock(const QStringList& files) {
        Result<UnlockJobResult> result = RunUnlockJob(files, ui);
        EXPECT_TRUE(result.ok());
        return result.ok() ? *result : UnlockJobResult{};
    }

    // Returns an empty string when nothing was shown, so comparisons fail without indexing an
    // empty list.
    QString lastMessage() const { return ui.messages.isEmpty() ? QString() : ui.messages.last().text; }

    TempDir dir;
    QString templatePath;
    LockSettings settings;
    ScriptedInteraction ui;
};

}  // namespace

// Answers the closing message of a job by trying to take the job's folder,
// as a job of another process would while the message is still open.
class FolderAtClose : public ScriptedInteraction {
public:
    explicit FolderAtClose(QString page) : m_page(std::move(page)) {}
    // Both jobs' closing information messages contain "file(s) have been". At that moment a second
    // interaction tries to take the page's folder lock, and the result is recorded. The message is
    // then passed to the base class, so it is still recorded in messages.
    Reply message(MessageIcon icon, const QString& title, const QString& text, MessageButtons buttons) override {
        if (icon == MessageIcon::Information && text.contains(QStringLiteral("file(s) have been"))) {
            ScriptedInteraction other;
            freeAtClose.append(FolderLocks::acquire({m_page}, other, 0).ok());
        }
        return ScriptedInteraction::message(icon, title, text, buttons);
    }
    QList<bool> freeAtClose;

private:
    QString m_page;
};

// One entry per job: both the lock and the unlock must have released the folder before their
// closing message. The page must also be back to its original.
TEST_F(JobTest, TheFolderIsFreeOnceTheJobsClosingMessageShows) {
    const QString path = page(QStringLiteral("a.html"));
    FolderAtClose closing(path);
    ASSERT_TRUE(RunLockJob(LockJobRequest{settings, {path}, {}}, closing).ok());
    ASSERT_TRUE(RunUnlockJob({path}, closing).ok());
    EXPECT_EQ(closing.freeAtClose, (QList<bool>{true, true}));
    EXPECT_EQ(TempDir::read(path), pageBytes(QStringLiteral("a.html")));
}

// With no files the progress maximum is 0, but progress is still ended exactly once and the
// closing message is still shown.
TEST_F(JobTest, EmptyListCountsZero) {
    const LockJobResult result = lock({});
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.rows.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("0 file(s) have been protected."));
    EXPECT_EQ(ui.progressMaximum, 0);
    EXPECT_EQ(ui.progressEnds, 1);

    const UnlockJobResult unlocked = unlock({});
    EXPECT_EQ(unlocked.count, 0);
    EXPECT_EQ(lastMessage(), QStringLiteral("0 file(s) have been restored."));
}

// The protector is chosen by extension, whatever its case. .php3 and .phtml fall back to HTML.
// Page.ASPX maps to Asp but is left unchanged, so 7 pages give a count of 6.
TEST_F(JobTest, ExtensionsChooseTheProtectorWithoutRegardToCase) {
    struct Row {
        const char* name;
        PageProtector protector;
        const char* marker;  // what the locked page holds; none: the page is refused
    };
    const Row rows[] = {{"PAGE.PHP", PageProtector::Php, "<?php"},
                        {"Page.ASPX", PageProtector::Asp, nullptr},
                        {"b.asp", PageProtector::Asp, "<%"},
                        {"page.php3", PageProtector::Html, "ht_check()"},
                        {"page.phtml", PageProtector::Html, "ht_check()"},
                        {"index.HTML", PageProtector::Html, "ht_check()"},
                        {"noextension", PageProtector::Html, "ht_check()"}};
    QStringList files;
    for (const Row& row : rows) {
        EXPECT_EQ(protectorFor(QString::fromLatin1(row.name)), row.protector) << row.name;
        files.append(page(QString::fromLatin1(row.name)));
    }
    const LockJobResult result = lock(files);
    EXPECT_EQ(result.count, static_cast<int>(files.size()) - 1);
    for (const Row& row : rows) {
        const QByteArray locked = TempDir::read(dir.filePath(QString::fromLatin1(row.name)));
        if (row.marker == nullptr) {  // ASP.NET pages are not supported
            EXPECT_EQ(locked, pageBytes(QString::fromLatin1(row.name)));
            continue;
        }
        EXPECT_TRUE(locked.contains(row.marker)) << row.name;
        // Each page that was locked ends with kPageComment, and its .PreLock backup holds the
        // bytes it had before.
        EXPECT_TRUE(locked.endsWith(kPageComment)) << row.name;
        EXPECT_EQ(TempDir::read(dir.filePath(QString::fromLatin1(row.name) + u".PreLock")),
                  pageBytes(QString::fromLatin1(row.name)))
            << row.name;
    }
}

// missing.htm is never written, so it gives no row and is not counted. The progress maximum is
// still 4, every listed file.
TEST_F(JobTest, RowsProgressAndCountFollowTheProtectedPages) {
    const QStringList files{page(QStringLiteral("a.htm")), dir.filePath(QStringLiteral("missing.htm")),
                            page(QStringLiteral("c.htm")), page(QStringLiteral("d.htm"))};
    const LockJobResult result = lock(files);
    EXPECT_EQ(result.count, 3);
    ASSERT_EQ(result.rows.size(), 3);
    EXPECT_EQ(result.rows[0].FileName, QStringLiteral("a.htm"));
    EXPECT_EQ(result.rows[0].Path, dir.path());
    // The row size is read after locking. By then the page carries the template, which is why it
    // shows in kB.
    EXPECT_EQ(result.rows[0].Size, sizeText(QFileInfo(files[0]).size()));
    EXPECT_TRUE(result.rows[0].Size.endsWith(QStringLiteral(" kB")));
    EXPECT_EQ(ui.progressMinimum, 0);
    EXPECT_EQ(ui.progressMaximum, 4);
    // Positions are reported for indexes 0, 2 and 3. The missing file at index 1 has no position,
    // and none reaches 4.
    EXPECT_EQ(ui.progressPositions, (QList<int>{0, 2, 3}));  // ends one short of full
    EXPECT_EQ(lastMessage(), QStringLiteral("3 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
}

// Sizes use decimal units: 1500 bytes gives "1.5 kB" and 999 stays in bytes. A file that does not
// exist shows "0 bytes".
TEST_F(JobTest, SizeColumnShowsSmallPagesInBytesAndOthersInDecimalUnits) {
    const QString path = dir.write(QStringLiteral("s.htm"), QByteArray(1500, 'x'));
    EXPECT_EQ(lockedFileRowFor(path).Size, QStringLiteral("1.5 kB"));
    EXPECT_EQ(lockedFileRowFor(dir.write(QStringLiteral("t.htm"), QByteArray(999, 'x'))).Size,
              QStringLiteral("999 bytes"));
    EXPECT_EQ(lockedFileRowFor(dir.filePath(QStringLiteral("gone.htm"))).Size, QStringLiteral("0 bytes"));
}

// The pages are locked first, so the next jobs meet pages that were locked before.
// lockedBeforeQuestions is never cleared, so its size counts questions across all jobs.
TEST_F(JobTest, SkipForAllFilesStandsForTheRestOfTheJobOnly) {
    const QStringList files{page(QStringLiteral("a.htm")), page(QStringLiteral("b.php")),
                            page(QStringLiteral("c.htm"))};
    ASSERT_EQ(lock(files).count, 3);
    const QByteArray lockedA = TempDir::read(files[0]);

    // Skip for all: one question covers all three pages, and none of them is touched.
    ui.lockedBeforeReplies = {{Action::Skip, true}};
    const LockJobResult second = lock(files);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(ui.lockedBeforeQuestions.size(), 1);
    EXPECT_EQ(TempDir::read(files[0]), lockedA);

    // Three questions in this job bring the total to 4. The earlier "for all" answer did not carry
    // over.
    ui.lockedBeforeReplies = {{Action::Skip, false}, {Action::Skip, false}, {Action::Skip, false}};
    EXPECT_EQ(lock(files).count, 0);
    EXPECT_EQ(ui.lockedBeforeQuestions.size(), 4);  // a new job asks again, page by page
}

// RestoreAndRelock for all puts back the original from the backup before locking again. The backup
// stays the original, and the page holds kPageComment only once.
TEST_F(JobTest, RestoreForAllRelocksEveryLockedPageFromItsBackup) {
    const QStringList files{page(QStringLiteral("a.htm")), page(QStringLiteral("b.php"))};
    ASSERT_EQ(lock(files).count, 2);
    ui.lockedBeforeReplies = {{Action::RestoreAndRelock, true}};
    const LockJobResult again = lock(files);
    EXPECT_EQ(again.count, 2);
    EXPECT_EQ(ui.lockedBeforeQuestions.size(), 1);
    for (const QString& file : files) {
        EXPECT_EQ(TempDir::read(file + u".PreLock"), pageBytes(QFileInfo(file).fileName()));
        EXPECT_EQ(TempDir::read(file).count(kPageComment), 1);  // locked once, not twice
    }
}

// a.htm and b.php are locked before, and z.htm is new. Each job lists a page that was locked
// before ahead of z.htm.
TEST_F(JobTest, CancelOnAnHtmlPageEndsTheJobButOnAServerPageSkipsOnlyIt) {
    const QString lockedHtml = page(QStringLiteral("a.htm"));
    const QString lockedPhp = page(QStringLiteral("b.php"));
    ASSERT_EQ(lock({lockedHtml, lockedPhp}).count, 2);
    const QString fresh = page(QStringLiteral("z.htm"));

    // Cancel on the HTML page ends the job before z.htm. z.htm is left as it was and is counted as
    // one page not done.
    ui.lockedBeforeReplies = {{Action::Cancel, false}};
    const LockJobResult htmlCancel = lock({lockedHtml, fresh});
    EXPECT_TRUE(htmlCancel.cancelled);
    EXPECT_EQ(htmlCancel.count, 0);
    EXPECT_EQ(TempDir::read(fresh), pageBytes(QStringLiteral("z.htm")));
    // The page asked about was locked already; the one after it was not come to.
    EXPECT_EQ(lastMessage(), QStringLiteral("0 file(s) have been protected.\r\nThe job was cancelled: 1 page(s) "
                                            "have not been done and are still unprotected."));

    // Cancel on the PHP page only skips it: the job goes on and locks z.htm, and the job is not
    // marked cancelled.
    ui.lockedBeforeReplies = {{Action::Cancel, false}};
    const LockJobResult phpCancel = lock({lockedPhp, fresh});
    EXPECT_FALSE(phpCancel.cancelled);
    EXPECT_EQ(phpCancel.count, 1);
    EXPECT_TRUE(TempDir::read(fresh).endsWith(kPageComment));
}

// PreparePagePassword trims spaces. With PassCase on, Latin-1 capitals are folded to lower case,
// and the locked page stores the check value of the folded password in MMMCC.
TEST_F(JobTest, SinglePasswordIsTrimmedAndFoldedUnderPassCase) {
    EXPECT_EQ(PreparePagePassword(settings), "Secret");
    settings.PassCase = true;
    settings.SinglePassword = " \xc9t\xc9 ";
    EXPECT_EQ(PreparePagePassword(settings), "\xe9t\xe9");

    const QString file = page(QStringLiteral("p.htm"));
    ASSERT_EQ(lock({file}).count, 1);
    const QByteArray check = CheckValueText(MakePasswordCode("\xe9t\xe9"));
    EXPECT_TRUE(TempDir::read(file).contains(QByteArray("var MMMCC='" + check + "'")));
}

// In multi-user mode the job makes a 20-character master password, and every page of the job
// stores its check value. A new job draws a different one.
TEST_F(JobTest, MultiUserJobsDrawOneMasterPasswordPerJob) {
    settings.SingleMode = false;
    settings.UserChain = {{"alice", "pw", {}, {}, {}}};
    const QStringList files{page(QStringLiteral("a.htm")), page(QStringLiteral("b.htm"))};
    const LockJobResult first = lock(files);
    ASSERT_EQ(first.count, 2);
    ASSERT_EQ(first.masterPassword.size(), 20);
    const QByteArray check = "var MMMCC='" + CheckValueText(MakePasswordCode(first.masterPassword)) + "'";
    for (const QString& file : files) {
        EXPECT_TRUE(TempDir::read(file).contains(check)) << file.toStdString();
    }

    ui.lockedBeforeReplies = {{Action::RestoreAndRelock, true}};
    const LockJobResult second = lock(files);
    ASSERT_EQ(second.count, 2);
    EXPECT_NE(second.masterPassword, first.masterPassword);
}

// While another JobGuard is held, both jobs fail without showing any message.
TEST_F(JobTest, NoSecondJobWhileOneRuns) {
    const JobGuard running;
    ASSERT_TRUE(running.acquired());
    EXPECT_FALSE(RunLockJob(LockJobRequest{settings, {}, {}}, ui).ok());
    EXPECT_FALSE(RunUnlockJob({}, ui).ok());
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Unlocking puts back the original and removes the .PreLock backup.
TEST_F(JobTest, UnlockRestoresTheOriginalAndDeletesTheBackup) {
    const QString file = page(QStringLiteral("a.htm"));
    ASSERT_EQ(lock({file}).count, 1);
    const UnlockJobResult result = unlock({file});
    EXPECT_EQ(result.count, 1);
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(result.rows[0].FileName, QStringLiteral("a.htm"));
    EXPECT_EQ(TempDir::read(file), pageBytes(QStringLiteral("a.htm")));
    EXPECT_FALSE(QFileInfo::exists(file + u".PreLock"));
    EXPECT_EQ(lastMessage(), QStringLiteral("1 file(s) have been restored."));

    // A second un-lock finds no backup.
    ui.restoreErrorReplies = {{false, false}};
    EXPECT_EQ(unlock({file}).count, 0);
    ASSERT_EQ(ui.restoreErrors.size(), 1);
    EXPECT_EQ(ui.restoreErrors[0], QStringLiteral("Backup file ") + file +
                                       QStringLiteral(".PreLock not found. \r\n\r\nCannot restore the file."));
}

// Listing the backup itself, in any case of its extension, restores its page.
TEST_F(JobTest, UnlockRowsNamingABackupRestoreTheirPage) {
    const QString file = page(QStringLiteral("a.htm"));
    ASSERT_EQ(lock({file}).count, 1);
    QFile::rename(file + u".PreLock", file + u".PRELOCK");
    const UnlockJobResult result = unlock({file + u".PRELOCK"});
    EXPECT_EQ(result.count, 1);
    EXPECT_EQ(TempDir::read(file), pageBytes(QStringLiteral("a.htm")));

    // Both the page and its backup listed: the page comes first and takes the backup.
    ASSERT_EQ(lock({file}).count, 1);
    ui.restoreErrorReplies = {{false, false}};
    // The page comes first and uses up the backup. The backup entry that follows then finds
    // nothing and gives the one error.
    const UnlockJobResult both = unlock({file, file + u".PreLock"});
    EXPECT_EQ(both.count, 1);
    ASSERT_EQ(ui.restoreErrors.size(), 1);
    EXPECT_TRUE(ui.restoreErrors[0].startsWith(QStringLiteral("Backup file ") + file + u".PreLock not found"));
}

TEST_F(JobTest, CancelRestoreEndsTheJobAndDoNotDisplayLastsOneJob) {
    // b.htm and c.htm are never written, so locking skips them and unlocking them fails.
    const QStringList files{page(QStringLiteral("a.htm")), dir.filePath(QStringLiteral("b.htm")),
                            dir.filePath(QStringLiteral("c.htm")), page(QStringLiteral("d.htm"))};
    lock(files);

    // Cancel at b.htm's error: a.htm is restored (count 1), c.htm and d.htm are not come to, and
    // d.htm keeps its backup.
    ui.restoreErrorReplies = {{true, false}};
    UnlockJobResult cancelled = unlock(files);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.count, 1);
    // Cancelled at b.htm: c.htm and d.htm were not come to.
    EXPECT_EQ(lastMessage(), QStringLiteral("1 file(s) have been restored.\r\nThe job was cancelled: 2 page(s) "
                                            "have not been done and are still locked."));
    EXPECT_TRUE(QFileInfo::exists(files[3] + u".PreLock"));

    lock({files[0]});
    ui.restoreErrors.clear();
    // "Do not display" shows the first error only. a.htm and d.htm are restored and b.htm and
    // c.htm fail silently, giving 2 and 2.
    ui.restoreErrorReplies = {{false, true}};
    const UnlockJobResult quiet = unlock(files);
    EXPECT_EQ(quiet.count, 2);
    EXPECT_EQ(quiet.failures, 2);
    EXPECT_EQ(ui.restoreErrors.size(), 1);  // the second failure passed silently

    // a.htm and d.htm were restored already, so all four pages fail here. This job still shows its
    // first error, so restoreErrors grows from 1 to 2.
    ui.restoreErrorReplies = {{false, true}};
    unlock(files);
    EXPECT_EQ(ui.restoreErrors.size(), 2);  // a new job shows its first error again
}

TEST_F(JobTest, UnlockAllStopsAtTheFirstFailureAndKeepsEveryRow) {
    const QStringList files{page(QStringLiteral("a.htm")), page(QStringLiteral("b.htm")),
                            page(QStringLiteral("c.htm"))};
    LockedFileRows rows = lock(files).rows;
    ASSERT_EQ(rows.size(), 3);
    QFile::remove(files[1] + u".PreLock");
    const QByteArray lockedC = TempDir::read(files[2]);

    EXPECT_FALSE(UnlockAllRows(rows, ui));
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(TempDir::read(files[0]), pageBytes(QStringLiteral("a.htm")));
    EXPECT_EQ(TempDir::read(files[2]), lockedC);
    // The failure, then the count of what was done before it.
    ASSERT_GE(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[ui.messages.size() - 2].icon, MessageIcon::Error);
    EXPECT_TRUE(ui.messages[ui.messages.size() - 2].text.contains(QStringLiteral("b.htm.PreLock not found")));
    EXPECT_EQ(lastMessage(), QStringLiteral("1 file(s) have been restored."));

    // Only c.htm's row is left. This time it is restored and the rows are emptied.
    rows.removeAt(1);
    rows.removeAt(0);
    EXPECT_TRUE(UnlockAllRows(rows, ui));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("1 file(s) have been restored."));
    EXPECT_EQ(TempDir::read(files[2]), pageBytes(QStringLiteral("c.htm")));
}

// A failed restore keeps its row and shows an error. A restored row is removed. An index of -1
// returns false.
TEST_F(JobTest, UnlockSelectedRemovesOnlyARestoredRow) {
    const QStringList files{page(QStringLiteral("a.htm")), page(QStringLiteral("b.htm"))};
    LockedFileRows rows = lock(files).rows;
    QFile::remove(files[0] + u".PreLock");
    EXPECT_FALSE(UnlockSelectedRow(rows, 0, ui));
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(ui.messages.last().icon, MessageIcon::Error);
    EXPECT_TRUE(UnlockSelectedRow(rows, 1, ui));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].FileName, QStringLiteral("a.htm"));
    EXPECT_FALSE(UnlockSelectedRow(rows, -1, ui));  // no selection: nothing happens
}

// The wizard gives passwords as 8-bit text; the strong PHP guard checks what its
// login page posts, UTF-8. Its hashes are made of that form.
TEST_F(JobTest, StrongPhpHashesAreOfThePasswordAsTheLoginPostsIt) {
    // The Latin-1 password must open the page only when sent as UTF-8 ("g\xC3\xA9heim"), not as
    // the original bytes.
    settings.Encryption = kEncryptionStrong;
    // The hash cost is set low so the hashing stays short.
    settings.PhpHashCost = 4;
    settings.SingleMode = true;
    settings.SinglePassword = "g\xE9heim";  // ISO-8859-1
    const QString php = dir.write(QStringLiteral("a.php"), "<?php echo 1; ?>");
    ASSERT_TRUE(RunLockJob(LockJobRequest{settings, {php}, {}}, ui).ok());
    ASSERT_TRUE(TempDir::read(php).contains("'algorithm' => '"));
    EXPECT_TRUE(VerifyLockedPage(php, "g\xC3\xA9heim", {}).opened());
    EXPECT_FALSE(VerifyLockedPage(php, "g\xE9heim", {}).opened());
}

// A strong job: PHP pages get the strong guard, with hashes made once and
// shared; ASP pages get the compatible guard only when the user agreed to it,
// and the closing message names them; ASP.NET pages are never locked.
TEST_F(JobTest, StrongJobGivesPhpPagesTheStrongGuardAndAspPagesOnlyWhenAsked) {
    // Without compatibleAsp, only the two PHP pages are locked. The first message names the ASP
    // page and says "unsalted MD5", the second refuses the ASP.NET page, and both ASP files are
    // left untouched.
    settings.Encryption = kEncryptionStrong;
    settings.PhpHashCost = 4;
    const QString php1 = dir.write(QStringLiteral("a.php"), "<?php echo 1; ?>");
    const QString php2 = dir.write(QStringLiteral("b.PHP"), "<?php echo 2; ?>");
    const QString asp = dir.write(QStringLiteral("c.asp"), "<% Response.Write 1 %>");
    const QString aspx = dir.write(QStringLiteral("d.aspx"), "<% Response.Write 2 %>");
    LockJobRequest request{settings, {php1, php2, asp, aspx}, {}};
    // StrongJobAspPages lists c.asp but not d.aspx, which is refused instead.
    EXPECT_EQ(StrongJobAspPages(request), QStringList{asp});
    const Result<LockJobResult> refused = RunLockJob(request, ui);
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused->count, 2);
    EXPECT_EQ(TempDir::read(asp), "<% Response.Write 1 %>");
    EXPECT_EQ(TempDir::read(aspx), "<% Response.Write 2 %>");
    ASSERT_GE(ui.messages.size(), 3);
    EXPECT_TRUE(ui.messages[0].text.contains(asp) &&
                ui.messages[0].text.contains(QStringLiteral("unsalted MD5")));
    EXPECT_EQ(ui.messages[1].text, AspNetRefusal(aspx));

    // Once the user agrees, the ASP page gets the compatible guard and is reported in
    // compatibleGuardPages.
    LockJobRequest agreed{settings, {asp}, {}};
    agreed.compatibleAsp = true;
    const Result<LockJobResult> result = RunLockJob(agreed, ui);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->count, 1);
    EXPECT_EQ(result->compatibleGuardPages, (QStringList{asp}));

    const QByteArray first = TempDir::read(php1);
    const QByteArray second = TempDir::read(php2);
    for (const QByteArray& page : {first, second}) {
        EXPECT_TRUE(page.contains("qvs_guard();"));
        EXPECT_FALSE(page.contains("md5("));
        EXPECT_FALSE(page.contains("Secret"));
    }
    // Takes the 60 bytes from the site entry onward. The two PHP pages must hold the same bytes
    // there.
    const auto siteRow = [](const QByteArray& page) {
        return page.mid(page.indexOf("'site' => "), 60);
    };
    EXPECT_EQ(siteRow(first), siteRow(second));  // one job, one site: logins are shared
    EXPECT_TRUE(TempDir::read(asp).contains("MD5("));
    EXPECT_FALSE(TempDir::read(asp).contains("qvs_guard"));
    EXPECT_EQ(lastMessage(),
              QStringLiteral("1 file(s) have been protected.\r\n\r\nStrong mode does not reach ASP "
                             "pages; these have the compatible guard:\r\n") +
                  asp + QStringLiteral(": compatible guard (ASP)\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) +
                  QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));

    // The same pages in a compatible job: the compatible guards, nothing named.
    settings.Encryption = kEncryptionCompatible;
    const QString plain = dir.write(QStringLiteral("e.php"), "<?php echo 3; ?>");
    const QString plainAsp = dir.write(QStringLiteral("f.asp"), "<% Response.Write 3 %>");
    const LockJobResult compatible = lock({plain, plainAsp});
    EXPECT_TRUE(compatible.compatibleGuardPages.isEmpty());
    EXPECT_TRUE(TempDir::read(plain).contains("md5("));
    EXPECT_EQ(lastMessage(), QStringLiteral("2 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
}

TEST_F(JobTest, StrongJobLeavesPhpPagesAloneWhenTheirHashesCannotBeMade) {
    settings.Encryption = kEncryptionStrong;
    // 80 bytes is more than the 72 bcrypt reads, so no hash can be made. Both PHP pages are left
    // unchanged with no backup, and the reason is shown only once for the two pages.
    settings.SinglePassword = QByteArray(80, 'p');  // more than bcrypt reads
    const QByteArray original = "<?php echo 1; ?>";
    const QString php = dir.write(QStringLiteral("a.php"), original);
    const QString other = dir.write(QStringLiteral("b.php"), original);
    LockJobRequest request{settings, {php, other}, {}};
    const Result<LockJobResult> result = RunLockJob(request, ui);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->count, 0);
    EXPECT_EQ(TempDir::read(php), original);
    EXPECT_FALSE(QFileInfo::exists(php + QStringLiteral(".PreLock")));
    ASSERT_EQ(ui.messages.size(), 2);  // the reason once, then the count
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("longer than 72 bytes")));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
}

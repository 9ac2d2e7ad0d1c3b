/*
 * Locks and unlocks a folder of two pages in single-password mode with stand-alone login, where
 * each locked page gets its own content file whose name contains "_lockcontent". The fixture
 * writes the login template and the pages, and lockSite scans the folder anew on each call, so
 * content files from an earlier run are met as existing files. Scripted replies answer the
 * locked-before question, letting tests relock, skip or unlock. Each test then checks which
 * content files remain and whether the pages come back unchanged.
 */
#include "engine/StandaloneLogin.h"
#include "jobs/LockJob.h"
#include "jobs/UnlockJob.h"
#include "lists/ScanFolder.h"

#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace selvane {
namespace {

using testing::ScriptedInteraction;
using testing::TempDir;

// The login template: the placeholders the lock fills in, around a form with a password field.
const QByteArray kTemplate = "<html><head><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>"
                             "<form name=\"htform\"><input type=\"password\" name=\"qvpwd\"></form>"
                             "<SELVANE_ENCRYPTOPTION></body></html>";

QByteArray pageBytes(const char* name) {
    return "<html><head><title>" + QByteArray(name) + "</title></head><body>text of " + name + "</body></html>";
}

// A site folder whose pages have stand-alone logins, locked and un-locked the
// way the command line does it: by scanning the folder each time.
class ContentFileJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.SingleMode = true;
        settings.SinglePassword = "pw";
        settings.StandaloneLogin = true;
        settings.TemplatePath = templates.write(QStringLiteral("login.htm"), kTemplate);
        for (const char* name : {"a.html", "b.htm"}) site.write(QString::fromLatin1(name), pageBytes(name));
    }

    // Returns the lock count, or -1 when the job failed. A non-fatal check records the failure so
    // the test can go on.
    int lockSite() {
        Result<LockJobResult> result = RunLockJob(LockJobRequest{settings, ScanFolder(site.path(), true), {}}, ui);
        EXPECT_TRUE(result.ok());
        return result.ok() ? result->count : -1;
    }

    QStringList contentFiles() const {
        // Sorted by name, so two listings can be compared as lists.
        return QDir(site.path()).entryList({QStringLiteral("*_lockcontent*")}, QDir::Files, QDir::Name);
    }

    TempDir site;
    TempDir templates;
    LockSettings settings;
    ScriptedInteraction ui;
};

TEST_F(ContentFileJobTest, RelockReplacesContentFilesAndUnlockLeavesNone) {
    ASSERT_EQ(lockSite(), 2);
    ASSERT_EQ(contentFiles().size(), 2);
    // As a lock in another program run would have named them.
    for (const QString& name : contentFiles()) {
        // Keeps the name up to and including "_lockcontent_" (13 characters), replaces what
        // followed up to the last dot with a fixed 21-character stamp, and keeps the extension.
        // The relock must then recognise content files that this run did not name.
        const QString earlier = name.left(name.indexOf(QLatin1String("_lockcontent_")) + 13) +
                                QStringLiteral("123456789ABCDEFGHIJKL") + name.mid(name.lastIndexOf(u'.'));
        ASSERT_TRUE(QFile::rename(site.filePath(name), site.filePath(earlier)));
    }
    // The folder holds four files, but the two content files are not counted as pages.
    EXPECT_EQ(ScanFolder(site.path(), true).size(), 2) << "content files are not pages";
    for (const QString& name : contentFiles()) EXPECT_TRUE(IsStandaloneContentFile(site.filePath(name)));
    EXPECT_FALSE(IsStandaloneContentFile(site.filePath(QStringLiteral("a.html"))));

    // On relock, the renamed files must be dropped, not kept beside new ones or nested into a name
    // with a second "_lockcontent".
    ui.lockedBeforeReplies = {{LockedBeforeReply::Action::RestoreAndRelock, true}};
    ASSERT_EQ(lockSite(), 2);
    const QStringList relocked = contentFiles();
    ASSERT_EQ(relocked.size(), 2);
    for (const QString& name : relocked) {
        EXPECT_FALSE(name.contains(QLatin1String("123456789ABCDEFGHIJKL"))) << name.toStdString();
        EXPECT_EQ(name.count(QLatin1String("_lockcontent")), 1) << name.toStdString();
    }
    // Only the first content file is checked for a leftover backup.
    EXPECT_FALSE(QFileInfo::exists(site.filePath(relocked[0] + QStringLiteral(".PreLock"))));

    // Content files named in the list are passed over by both jobs.
    QStringList everything = ScanFolder(site.path(), true);
    for (const QString& name : relocked) everything.append(site.filePath(name));
    everything.sort();
    ui.lockedBeforeReplies = {{LockedBeforeReply::Action::Skip, true}};
    Result<LockJobResult> skipped = RunLockJob(LockJobRequest{settings, everything, {}}, ui);
    ASSERT_TRUE(skipped.ok());
    EXPECT_EQ(skipped->count, 0);
    EXPECT_EQ(contentFiles(), relocked);

    // Unlock counts the two pages, removes their content files and restores the pages byte for
    // byte.
    Result<UnlockJobResult> unlocked = RunUnlockJob(everything, ui);
    ASSERT_TRUE(unlocked.ok());
    EXPECT_EQ(unlocked->count, 2);
    EXPECT_EQ(unlocked->failures, 0);
    EXPECT_TRUE(contentFiles().isEmpty());
    for (const char* name : {"a.html", "b.htm"}) {
        EXPECT_EQ(TempDir::read(site.filePath(QString::fromLatin1(name))), pageBytes(name));
    }
}

TEST_F(ContentFileJobTest, RelockWithoutStandaloneLoginRemovesTheEarlierContentFile) {
    ASSERT_EQ(lockSite(), 2);
    // A relock with stand-alone login off makes no content files, yet it must still remove the
    // ones from the earlier lock.
    settings.StandaloneLogin = false;
    ui.lockedBeforeReplies = {{LockedBeforeReply::Action::RestoreAndRelock, true}};
    ASSERT_EQ(lockSite(), 2);
    EXPECT_TRUE(contentFiles().isEmpty());
}

}  // namespace
}  // namespace selvane

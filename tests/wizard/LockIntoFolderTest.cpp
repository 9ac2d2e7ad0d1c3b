#include "WizardFixture.h"

#include "jobs/VerifyPage.h"
#include "lists/FileList.h"
#include "store/ProjectState.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace selvane::testing {
namespace {

using LockIntoFolderTest = WizardFixture;

QByteArray pageBytes(const QByteArray& title) {
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>";
}

QString lastMessage(const ScriptedWizardInteraction& ui) {
    return ui.said.messages.isEmpty() ? QString() : ui.said.messages.last().text;
}

TEST_F(LockIntoFolderTest, LocksIntoTheChosenFolderAndTheProjectKeepsTheChoice) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QString team = work.write(QStringLiteral("site/about/team.htm"), pageBytes("Team"));
    work.write(QStringLiteral("site/css/site.css"), "body {}");
    const QString out = work.filePath(QStringLiteral("deploy"));

    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(index);
    w.fileList().add(team);
    w.ShowStep(5);
    FinishStep& step = *w.PnlStep5;
    EXPECT_TRUE(step.RdoLockInPlace->isChecked());
    EXPECT_EQ(caption(step.RdoLockInPlace), QStringLiteral("Lock in place (keep backups beside the pages)"));
    EXPECT_EQ(caption(step.RdoLockIntoFolder), QStringLiteral("Lock into folder:"));

    // Into a folder, but none chosen yet: nothing is locked.
    step.RdoLockIntoFolder->click();
    step.BtnCreate->click();
    EXPECT_EQ(lastMessage(ui), QStringLiteral("Please choose the folder to lock into."));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));

    w.project().setModified(false);
    ui.folderNames = {out};
    step.BtnOutputFolder->click();
    EXPECT_EQ(step.EdtOutputFolder->text(), out);
    EXPECT_TRUE(step.RdoLockIntoFolder->isChecked());
    EXPECT_TRUE(w.project().isModified());

    runJob(step.BtnCreate);
    EXPECT_TRUE(lastMessage(ui).endsWith(QStringLiteral("2 file(s) have been protected.")))
        << lastMessage(ui).toStdString();
    EXPECT_FALSE(lastMessage(ui).contains(QStringLiteral(".PreLock")));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));
    EXPECT_EQ(TempDir::read(team), pageBytes("Team"));
    EXPECT_FALSE(QFileInfo::exists(index + u".PreLock"));
    EXPECT_EQ(TempDir::read(out + u"/css/site.css"), "body {}");
    EXPECT_TRUE(VerifyLockedPage(out + u"/index.html", "letmein", {}).opened());
    EXPECT_TRUE(VerifyLockedPage(out + u"/about/team.htm", "letmein", {}).opened());

    // The view lists the output pages, and Test opens them.
    QStringList listed;
    for (const LockedFileRow& row : w.lockedRows()) listed.append(row.fullPath());
    EXPECT_EQ(listed, (QStringList{out + u"/about/team.htm", out + u"/index.html"}));
    step.LvwFileShow->setCurrentItem(step.LvwFileShow->topLevelItem(1));
    step.TbnShow->click();
    ASSERT_FALSE(ui.openedUrls.isEmpty());
    EXPECT_EQ(ui.openedUrls.last().toLocalFile(), out + u"/index.html");

    // Saved with the project and read back with it.
    const QString project = work.filePath(QStringLiteral("site.prj"));
    ui.saveFileNames = {project};
    w.MISaveProjectAs->trigger();
    window.reset();
    MainWindow& again = open();
    EXPECT_FALSE(again.PnlStep5->RdoLockIntoFolder->isChecked());
    ui.openFileNames = {project};
    again.MILoadProject->trigger();
    EXPECT_TRUE(again.PnlStep5->RdoLockIntoFolder->isChecked());
    EXPECT_EQ(again.PnlStep5->EdtOutputFolder->text(), out);
    EXPECT_EQ(again.lockTarget(), (LockTarget{true, out}));
    EXPECT_FALSE(again.project().isModified());

    // Back to locking in place: the closing message warns about the backups.
    again.ShowStep(5);
    again.PnlStep5->RdoLockInPlace->click();
    EXPECT_TRUE(again.project().isModified());
    runJob(again.PnlStep5->BtnCreate);
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("2 file(s) have been protected.")));
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("do not upload them"))) << lastMessage(ui).toStdString();
    EXPECT_TRUE(QFileInfo::exists(index + u".PreLock"));
}

// Strong jobs into a folder encrypt the site's files but the public ones,
// which the project keeps.
TEST_F(LockIntoFolderTest, StrongJobsEncryptTheSitesFilesButThePublicOnes) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    work.write(QStringLiteral("site/css/site.css"), "body {}");
    work.write(QStringLiteral("site/robots.txt"), "User-agent: *\n");
    const QString out = work.filePath(QStringLiteral("deploy"));

    MainWindow& w = open();
    w.options().adjust([](OptionSettings& o) {
        o.lock.Encryption = kEncryptionStrong;
        o.lock.StrongIterations = 100000;
    });
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("harbour lights 7"));
    w.fileList().add(index);
    w.ShowStep(5);
    FinishStep& step = *w.PnlStep5;
    EXPECT_TRUE(step.MemoPublicFiles->isVisible());
    EXPECT_TRUE(step.LblPublicFiles->text().contains(QStringLiteral("\"Lock into folder\" also encrypts")));
    ui.folderNames = {out};
    step.BtnOutputFolder->click();
    w.project().setModified(false);
    step.MemoPublicFiles->setPlainText(QStringLiteral("robots.txt\n\n  "));
    EXPECT_EQ(w.lockTarget().publicFiles, QStringList{QStringLiteral("robots.txt")});
    EXPECT_TRUE(w.project().isModified());

    runJob(step.BtnCreate);
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("(1 encrypted, 1 as they are)"))) << lastMessage(ui).toStdString();
    EXPECT_EQ(TempDir::read(out + u"/robots.txt"), "User-agent: *\n");
    EXPECT_TRUE(TempDir::read(out + u"/css/site.css").startsWith("selvane-file-2\n"));
    EXPECT_TRUE(VerifyLockedPage(out + u"/css/site.css", "harbour lights 7", {}).opened());
    EXPECT_TRUE(QFileInfo::exists(out + u"/selvane-site-worker.js"));

    const QString project = work.filePath(QStringLiteral("site.prj"));
    ui.saveFileNames = {project};
    w.MISaveProjectAs->trigger();
    window.reset();
    MainWindow& again = open();
    ui.openFileNames = {project};
    again.MILoadProject->trigger();
    EXPECT_EQ(again.PnlStep5->MemoPublicFiles->toPlainText(), QStringLiteral("robots.txt"));
    EXPECT_EQ(again.lockTarget().publicFiles, QStringList{QStringLiteral("robots.txt")});
    EXPECT_FALSE(again.project().isModified());
}

TEST_F(LockIntoFolderTest, AFolderInsideTheSourcesIsRefused) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(index);
    w.ShowStep(5);
    ui.folderNames = {work.filePath(QStringLiteral("site/out"))};
    w.PnlStep5->BtnOutputFolder->click();
    w.PnlStep5->BtnCreate->click();
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("lies inside the source folder")))
        << lastMessage(ui).toStdString();
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("site/out"))));
}

TEST_F(LockIntoFolderTest, ARelativeFolderIsTakenFromTheProjectsFolderOrRefused) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QString besideProject = work.filePath(QStringLiteral("projects/deploy"));
    const QString besideProgram = QDir::current().absoluteFilePath(QStringLiteral("deploy"));
    ASSERT_FALSE(QFileInfo::exists(besideProgram));
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(index);
    w.ShowStep(5);
    FinishStep& step = *w.PnlStep5;
    step.RdoLockIntoFolder->click();
    typeInto(step.EdtOutputFolder, QStringLiteral("deploy"));
    ASSERT_EQ(w.lockTarget(), (LockTarget{true, QStringLiteral("deploy")}));

    // No project file yet: nothing to take the folder from.
    step.BtnCreate->click();
    EXPECT_FALSE(w.jobRunning());
    EXPECT_TRUE(lastMessage(ui).startsWith(QStringLiteral("The folder to lock into, \"deploy\", is not a full path.")))
        << lastMessage(ui).toStdString();
    EXPECT_FALSE(QFileInfo::exists(besideProgram));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));

    // Saved in projects/: the pages go to projects/deploy, wherever the program runs.
    QDir().mkpath(work.filePath(QStringLiteral("projects")));
    ui.saveFileNames = {work.filePath(QStringLiteral("projects/site.prj"))};
    w.MISaveProjectAs->trigger();
    runJob(step.BtnCreate);
    EXPECT_TRUE(lastMessage(ui).endsWith(QStringLiteral("1 file(s) have been protected."))) << lastMessage(ui).toStdString();
    EXPECT_TRUE(VerifyLockedPage(besideProject + u"/index.html", "letmein", {}).opened());
    EXPECT_FALSE(QFileInfo::exists(besideProgram));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));
    // The project keeps the folder as it was typed.
    EXPECT_EQ(w.lockTarget().folder, QStringLiteral("deploy"));
}

TEST_F(LockIntoFolderTest, TheChoiceIsShownOnTheLockPathOnly) {
    MainWindow& w = open();
    w.ShowStep(5);
    EXPECT_TRUE(w.PnlStep5->RdoLockIntoFolder->isVisible());
    w.PnlStep5->showLockPath(false);
    EXPECT_FALSE(w.PnlStep5->RdoLockIntoFolder->isVisible());
    EXPECT_FALSE(w.PnlStep5->EdtOutputFolder->isVisible());
}

}  // namespace
}  // namespace selvane::testing

// How a job ends in the window: one list of what was not done instead of a box
// per page, and "Unlock all", which asks first, reports, and is offered only
// where there are backups to un-lock from.
#include "WizardFixture.h"

#include "lists/FileList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "wizard/FinishStep.h"
#include "wizard/JobProblemsDialog.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace selvane::testing {
namespace {

class JobSummaryTest : public WizardFixture {
protected:
    // The bytes depend on the page number, so a page can be compared with the content it had
    // before the job.
    QByteArray pageBytes(int number) const {
        return "<html><head><title>Page " + QByteArray::number(number) + "</title></head><body>Text " +
               QByteArray::number(number) + "</body></html>";
    }

    QStringList writePages(const QString& folder, int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths.append(work.write(folder + QStringLiteral("/page%1.html").arg(i), pageBytes(i)));
        }
        return paths;
    }

    int messagesWithIcon(MessageIcon icon) const {
        int count = 0;
        // The comparison adds 1 for each message with the icon and 0 otherwise.
        for (const ScriptedInteraction::Message& message : ui.said.messages) count += message.icon == icon;
        return count;
    }
};

// Read-only for everyone, root included: the engine refuses pages whose mode
// forbids writing.
void makeReadOnly(const QStringList& paths, const QString& folder) {
    // Pages lose every write bit, and the folder keeps read and execute but loses write, so
    // nothing in it can be replaced or created.
    for (const QString& path : paths) QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

void makeWritable(const QStringList& paths, const QString& folder) {
    // Write on the folder and the pages comes back right after the job, so later reads and the
    // removal of the temporary folder work.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& path : paths) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(JobSummaryTest, AReadOnlyFolderGivesOneCopyableListInsteadOfABoxPerPage) {
    const QStringList pages = writePages(QStringLiteral("readonly"), 10);
    const QStringList fine = writePages(QStringLiteral("fine"), 2);
    const QString folder = work.filePath(QStringLiteral("readonly"));
    makeReadOnly(pages, folder);
    MainWindow& w = openWithPages(pages + fine);

    QString listed;
    QString summary;
    QString copied;
    // The script captures the list and summary, presses Copy to read the clipboard, and then
    // presses OK and returns the dialog's result.
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& problems = dynamic_cast<JobProblemsDialog&>(dialog);
        listed = problems.EdtProblems->toPlainText();
        summary = problems.LblSummary->text();
        EXPECT_TRUE(problems.EdtProblems->isReadOnly());
        problems.BtnCopy->click();
        copied = QApplication::clipboard()->text();
        problems.BtnOk->click();
        return problems.result();
    });
    runJob(w.PnlStep5->BtnCreate);
    // Restored at once, so a failing check below cannot leave files that the temporary folder
    // cannot delete.
    makeWritable(pages, folder);

    // One summary dialog and no error box at all; the count names what was done.
    EXPECT_EQ(ui.dialogsShown, QStringList{QStringLiteral("JobProblemsDialog")});
    // The ten problems produce no error or warning box, only the summary dialog.
    EXPECT_EQ(messagesWithIcon(MessageIcon::Error), 0);
    EXPECT_EQ(messagesWithIcon(MessageIcon::Warning), 0);
    // The final message counts only the two pages that could be locked.
    EXPECT_TRUE(ui.messageTexts().constLast().startsWith(QStringLiteral("2 file(s) have been protected.")))
        << ui.messageTexts().constLast().toStdString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("10 problem(s)"))) << summary.toStdString();
    for (const QString& page : pages) {
        EXPECT_EQ(listed.count(page), 1) << page.toStdString();
        // Each read-only page still holds exactly what writePages put there.
        EXPECT_EQ(TempDir::read(page), pageBytes(static_cast<int>(pages.indexOf(page))));
    }
    for (const QString& page : fine) EXPECT_FALSE(listed.contains(page)) << page.toStdString();
    // Grouped by reason: the ten pages share one, said once above them.
    EXPECT_EQ(listed.count(QStringLiteral("read-only")), 1) << listed.toStdString();
    // The shared reason heads the list once, with the ten paths below it.
    EXPECT_TRUE(listed.startsWith(QStringLiteral("The file or its folder is read-only"))) << listed.toStdString();
    // Lines end with a plain newline only, with no carriage return.
    EXPECT_FALSE(listed.contains(u'\r'));
    EXPECT_EQ(copied, listed);
    // Only the two locked pages reach the step 5 list.
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 2);

    // A job without problems shows no list.
    ui.dialogsShown.clear();
    // Un-lock all asks before it runs, and the queued Yes answers that question.
    ui.said.replies = {Reply::Yes};
    runJob(w.PnlStep5->TbnRestoreAll);
    // Restoring the two locked pages meets no problem, so no dialog is shown.
    EXPECT_TRUE(ui.dialogsShown.isEmpty());
}

TEST_F(JobSummaryTest, UnlockAllAsksFirstAndReportsWhatItRestored) {
    const QStringList pages = writePages(QStringLiteral("site"), 3);
    MainWindow& w = openWithPages(pages);
    runJob(w.PnlStep5->BtnCreate);
    ASSERT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 3);
    const QByteArray locked = TempDir::read(pages[0]);

    // No: nothing is un-locked, no job starts.
    ui.said.messages.clear();
    // The messages were cleared so that the question is at index 0. No then stops before any job
    // starts.
    ui.said.replies = {Reply::No};
    w.PnlStep5->TbnRestoreAll->click();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.said.messages[0].title, QStringLiteral("Question"));
    EXPECT_TRUE(ui.said.messages[0].text.startsWith(QStringLiteral("Un-lock all 3 file(s) of the list?")));
    EXPECT_FALSE(w.jobRunning());
    EXPECT_EQ(TempDir::read(pages[0]), locked);
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 3);

    // Yes: every page is back, and the count says so.
    ui.said.replies = {Reply::Yes};
    // After Yes, the job restores all three pages and empties the step 5 list.
    runJob(w.PnlStep5->TbnRestoreAll);
    EXPECT_EQ(ui.messageTexts().constLast(), QStringLiteral("3 file(s) have been restored."));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TempDir::read(pages[i]), pageBytes(i));
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 0);
}

TEST_F(JobSummaryTest, UnlockActionsAreNotOfferedWhenLockingIntoAFolder) {
    const QStringList pages = writePages(QStringLiteral("site"), 2);
    MainWindow& w = openWithPages(pages);
    FinishStep& step = *w.PnlStep5;
    // The queued folder name answers the folder picker, and picking a folder switches the step to
    // locking into that folder.
    ui.folderNames = {work.filePath(QStringLiteral("deploy"))};
    step.BtnOutputFolder->click();
    ASSERT_TRUE(step.RdoLockIntoFolder->isChecked());
    runJob(step.BtnCreate);
    ASSERT_EQ(step.LvwFileShow->topLevelItemCount(), 2);

    // Shows and hides the row's context menu as a right-click would, then reads whether the two
    // buttons and two menu items are visible.
    const auto offered = [&] {
        step.LvwFileShow->setCurrentItem(step.LvwFileShow->topLevelItem(0));
        w.LvwFileShowContextPopup(QPoint(4, 4));
        step.PopupMenuLockedFile->hide();
        return QList<bool>{step.TbnRestore->isVisible(), step.TbnRestoreAll->isVisible(),
                           step.MILockedRestore->isVisible(), step.MILockedRestoreallfiles->isVisible()};
    };
    EXPECT_EQ(offered(), (QList<bool>{false, false, false, false}));
    // Triggered anyway (a shortcut, a stale menu), nothing is asked or done.
    ui.said.messages.clear();
    // Calling the handler directly in folder mode asks nothing and starts no job.
    w.MILockedRestoreallfilesClick();
    EXPECT_TRUE(ui.said.messages.isEmpty());
    EXPECT_FALSE(w.jobRunning());

    // Going back to locking in place offers all four restore controls again.
    step.RdoLockInPlace->click();
    EXPECT_EQ(offered(), (QList<bool>{true, true, true, true}));
}

}  // namespace
}  // namespace selvane::testing

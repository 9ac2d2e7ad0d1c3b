// The file list of step 1, the template lists of step 4, and the lock and
// un-lock jobs of step 5, driven through the window.
#include "WizardFixture.h"

#include "jobs/LockJob.h"
#include "lists/FileList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "store/TemplateIni.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/StyleStep.h"
#include "wizard/AddFolderDialog.h"
#include "wizard/FilePropertiesDialog.h"
#include "wizard/ProgressDialog.h"
#include "wizard/LockQuestionDialog.h"
#include "wizard/RestoreErrorDialog.h"
#include "wizard/TemplateFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace selvane::testing {
namespace {

// Gives an empty array when the file cannot be opened, so a missing page or backup compares as
// different bytes instead of stopping the test at the read.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Adds a site folder to the fixture and helpers that drive the add-folder dialog, the lock job of
// step 5 and its locked-files view. Tests compare files against the bytes kept in pages.
class WizardStepsTest : public WizardFixture {
protected:
    void SetUp() override {
        // The base SetUp writes the login templates into the installation folder. The pages below
        // go into the separate work folder, so each test has both.
        WizardFixture::SetUp();
        // Each entry keeps a page's original bytes for later comparison. The upper-case extension
        // and the subfolder of c.HTML make the folder scan count only if it ignores letter case
        // and goes into subfolders; the first test expects all three.
        pages = {
            {QStringLiteral("site/a.html"), "<html><body><p>Page A</p></body></html>"},
            {QStringLiteral("site/b.htm"), "<html><body><p>Page B</p></body></html>"},
            {QStringLiteral("site/sub/c.HTML"), "<html><body><p>Page C</p></body></html>"},
        };
        for (const auto& [name, bytes] : pages) work.write(name, bytes);
        // Found by no scan.
        work.write(QStringLiteral("site/d.txt"), "<html><body>D</body></html>");
        // The folder typed into the add-folder dialog; d.txt lies in it but is not counted.
        site = work.filePath(QStringLiteral("site"));
    }

    // Opens the window and switches the lock to one shared password. The first test passes a
    // password with spaces around it.
    MainWindow& openSingle(const QByteArray& password) {
        MainWindow& w = open();
        w.options().adjust([&](OptionSettings& o) {
            o.lock.SingleMode = true;
            o.lock.SinglePassword = password;
        });
        return w;
    }

    // Adds a folder through the add-folder dialog as typed by the user.
    void addFolder(const QString& folder) {
        // Queued before the click because the click opens the dialog at once. The script stands in
        // for the user, and the returned result is whatever OK left on the form.
        ui.dialogScripts.append([folder](QDialog& dialog) {
            auto& form = dynamic_cast<AddFolderDialog&>(dialog);
            form.CmbFolder->setEditText(folder);
            form.BtnOK->click();
            return form.result();
        });
        window->PnlStep1->TbnAddFolder->click();
    }

    // Step 5 is shown first so its button is the one on screen. In the un-lock path the same
    // button runs the un-lock job, so later tests call this helper to un-lock as well.
    void lock() {
        window->ShowStep(5);
        runJob(window->PnlStep5->BtnCreate);
    }

    // The step-5 view where the rows of the finished job appear.
    QTreeWidget& lockedView() { return *window->PnlStep5->LvwFileShow; }

    // Matches column 0 exactly, so a name must occur once. A failed ASSERT here only leaves the
    // helper; the calling test goes on.
    void selectLocked(const QString& fileName) {
        const QList<QTreeWidgetItem*> found = lockedView().findItems(fileName, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << fileName.toStdString();
        lockedView().setCurrentItem(found.constFirst());
    }

    // Used after un-lock: each page must hold its original bytes and its .PreLock backup must be
    // gone.
    void expectPagesOriginal() {
        for (const auto& [name, bytes] : pages) {
            EXPECT_EQ(readAll(work.filePath(name)), bytes) << name.toStdString();
            EXPECT_FALSE(QFile::exists(work.filePath(name) + QStringLiteral(".PreLock")));
        }
    }

    // Relative name within the work folder, paired with the page's original content.
    QList<std::pair<QString, QByteArray>> pages;
    QString site;
};

// Locks three pages, reads one row's properties, then un-locks all from the list and checks that
// every file is back.
TEST_F(WizardStepsTest, LockShowsTheRowsAndUnlockAllPutsEveryPageBack) {
    openSingle("  secret ");
    addFolder(site);
    // Only the three pages count: d.txt is in the folder, but the scan does not collect it.
    EXPECT_EQ(window->fileList().count(), 3);  // the text file is not collected
    EXPECT_TRUE(window->project().isModified());

    lock();
    // The closing message is built from the count plus two shared texts, both in the wizard's
    // voice.
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("3 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
    QTreeWidget& view = lockedView();
    ASSERT_EQ(view.topLevelItemCount(), 3);
    EXPECT_EQ(view.headerItem()->text(0), QStringLiteral("FileName"));
    EXPECT_EQ(view.headerItem()->text(1), QStringLiteral("Path"));
    EXPECT_EQ(view.headerItem()->text(2), QStringLiteral("Size"));
    // The first row is a.html. Its Path column holds the folder in native separators, not the full
    // file path.
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("a.html"));
    EXPECT_EQ(view.topLevelItem(0)->text(1), QDir::toNativeSeparators(site));
    EXPECT_TRUE(view.topLevelItem(0)->text(2).endsWith(QStringLiteral(" kB")));
    // After locking, each page differs from its original and its .PreLock file holds the original
    // bytes.
    for (const auto& [name, bytes] : pages) {
        EXPECT_NE(readAll(work.filePath(name)), bytes) << name.toStdString();
        EXPECT_EQ(readAll(work.filePath(name) + QStringLiteral(".PreLock")), bytes);
    }
    // The job's window is gone and the button works again.
    EXPECT_TRUE(window->PnlStep5->BtnCreate->isEnabled());
    // Looked up by type among the window's children, so nullptr means the progress window no
    // longer exists.
    EXPECT_EQ(window->findChild<ProgressDialog*>(), nullptr);

    // The properties of a locked page.
    selectLocked(QStringLiteral("b.htm"));
    // The dialog can only be read while it is shown, so the script copies the two labels out
    // before accepting.
    QString locked, backup;
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& form = dynamic_cast<FilePropertiesDialog&>(dialog);
        locked = form.LblLocked->text();
        backup = form.LblBackup->text();
        return int(QDialog::Accepted);
    });
    // Called directly; it acts on the current row that selectLocked set, here b.htm.
    window->MILockedPropertiesClick();
    EXPECT_EQ(locked, QStringLiteral("Yes"));
    EXPECT_EQ(backup, QStringLiteral("Yes"));

    // The queued reply answers the confirmation that the restore-all button asks first.
    ui.said.replies = {Reply::Yes};  // "Un-lock all ... file(s) of the list?"
    runJob(window->PnlStep5->TbnRestoreAll);
    EXPECT_EQ(view.topLevelItemCount(), 0);
    expectPagesOriginal();
}

// Un-locks with one backup deleted: first cancelling at the error, then going on with
// do-not-display ticked.
TEST_F(WizardStepsTest, UnlockPathStopsAtCancelRestoreAndCanStopAsking) {
    openSingle("secret");
    addFolder(site);
    lock();
    ASSERT_EQ(lockedView().topLevelItemCount(), 3);
    // Without its backup, b.htm cannot be restored, so the un-lock job meets an error there.
    ASSERT_TRUE(QFile::remove(work.filePath(QStringLiteral("site/b.htm.PreLock"))));

    window->ShowStep(1);
    // The un-lock path is chosen on step 1, and it changes the caption of step 5's button.
    clickOn(window->PnlStep1->RdoRestore);
    ASSERT_FALSE(window->lockMode());
    EXPECT_EQ(window->PnlStep5->BtnCreate->text(), QStringLiteral("Un-lock"));

    // a.html is restored, b.htm has no backup: "Cancel Restore" ends the walk.
    QString shownError;
    // Ticks the box, then cancels. The next run checks that the tick was kept.
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& form = dynamic_cast<RestoreErrorDialog&>(dialog);
        shownError = form.LblErrMsg->text();
        EXPECT_EQ(form.ChkDoNotPopup->text(), QStringLiteral("Do not display this message again."));
        form.ChkDoNotPopup->setChecked(true);
        form.BtnCancel->click();
        return form.result();
    });
    // Order of work: a.html is restored, b.htm fails and Cancel stops the job. c.HTML is never
    // reached, so its backup stays.
    runJob(window->PnlStep5->BtnCreate);
    EXPECT_TRUE(shownError.startsWith(QStringLiteral("Backup file ")));
    EXPECT_TRUE(shownError.contains(QStringLiteral("b.htm.PreLock not found.")));
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("1 file(s) have been restored.\r\nThe job was cancelled: 1 page(s) have not "
                             "been done and are still locked."));
    // In the un-lock path the view lists the pages this job restored: here only a.html.
    ASSERT_EQ(lockedView().topLevelItemCount(), 1);
    EXPECT_EQ(lockedView().topLevelItem(0)->text(0), QStringLiteral("a.html"));
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("site/sub/c.HTML.PreLock"))));

    // Again: a.html and b.htm fail. The box is still ticked; OK goes on, and
    // with the box ticked the second failure is passed over silently.
    bool keptTicked = false;
    // Second run: a.html was restored and b.htm has no backup, so both fail. OK goes on, and the
    // ticked box keeps the second failure silent.
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& form = dynamic_cast<RestoreErrorDialog&>(dialog);
        keptTicked = form.ChkDoNotPopup->isChecked();
        form.BtnOk->click();
        return form.result();
    });
    const qsizetype dialogsBefore = ui.dialogsShown.size();
    runJob(window->PnlStep5->BtnCreate);
    EXPECT_TRUE(keptTicked);
    // One dialog for two failures, because the first dialog already carried the ticked box.
    EXPECT_EQ(ui.dialogsShown.size() - dialogsBefore, 1);
    // The single restored page is c.HTML, whose bytes are checked next.
    EXPECT_EQ(ui.messageTexts().constLast(), QStringLiteral("1 file(s) have been restored."));
    EXPECT_EQ(readAll(work.filePath(QStringLiteral("site/sub/c.HTML"))), pages[2].second);
    // No un-lock actions on the list in the un-lock path.
    EXPECT_FALSE(window->PnlStep5->TbnRestoreAll->isEnabled());
    EXPECT_FALSE(window->PnlStep5->MILockedRestore->isVisible());
}

// Locks pages that are locked already; the job asks once per run through LockQuestionDialog.
TEST_F(WizardStepsTest, LockedBeforeRestoresAndRelocksAllOrCancelsTheJob) {
    openSingle("secret");
    addFolder(site);
    lock();

    // The question comes once, filled with the page and the restore choice;
    // while it shows, the progress window is up without blocking and no second
    // job can start.
    QString askedFor;
    // Filled inside the script, since the progress window and the button only have these states
    // while the question is open.
    bool prefilled = false;
    bool progressShown = false;
    bool buttonDisabled = false;
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& form = dynamic_cast<LockQuestionDialog&>(dialog);
        askedFor = form.LblLockedFile->text();
        prefilled = form.RdoRestoreAndRelock->isChecked() && form.ChkAllFiles->isChecked();
        auto* progress = window->findChild<ProgressDialog*>();
        progressShown = progress && progress->isVisible() && !progress->isModal();
        buttonDisabled = !window->PnlStep5->BtnCreate->isEnabled();
        const qsizetype messages = ui.said.messages.size();
        // A second start while the job runs must not add a message; the unchanged count shows it
        // was refused without a word.
        window->BtnCreateClick();  // refused while this job runs
        EXPECT_EQ(ui.said.messages.size(), messages);
        // OK with restore-and-relock and all-files, both ticked by default, answers for every
        // page, so only one dialog shows.
        form.BtnOk->click();
        return form.result();
    });
    const qsizetype dialogsBefore = ui.dialogsShown.size();
    lock();
    EXPECT_EQ(ui.dialogsShown.size() - dialogsBefore, 1);
    // The question names the first page by its full path.
    EXPECT_EQ(askedFor, work.filePath(QStringLiteral("site/a.html")));
    EXPECT_TRUE(prefilled);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(buttonDisabled);
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("3 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
    EXPECT_EQ(lockedView().topLevelItemCount(), 3);

    // Cancel ends the job at the first page, which stays as it was.
    ui.dialogScripts.append([](QDialog& dialog) {
        dynamic_cast<LockQuestionDialog&>(dialog).BtnCancel->click();
        return dialog.result();
    });
    // Saved so that the cancelled job can be shown to leave a.html as it was.
    const QByteArray before = readAll(work.filePath(QStringLiteral("site/a.html")));
    lock();
    // a.html was locked already; b.htm and c.HTML were not come to.
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("0 file(s) have been protected.\r\nThe job was cancelled: 2 page(s) have not "
                             "been done and are still unprotected."));
    // Nothing was protected, so the view is empty. The message counts b.htm and c.HTML as not
    // done.
    EXPECT_EQ(lockedView().topLevelItemCount(), 0);
    EXPECT_EQ(readAll(work.filePath(QStringLiteral("site/a.html"))), before);

    // Re-locking went from the backups: one un-lock gives the original pages.
    lock();  // no dialog script: the question is cancelled again
    // Switches to un-lock and runs it through the same helper. Had a re-lock wrapped the already
    // locked content, one un-lock would not bring back the original bytes.
    window->ShowStep(1);
    clickOn(window->PnlStep1->RdoRestore);
    lock();
    expectPagesOriginal();
}

// The Show and Edit buttons on step 5, with a PHP page that can only be tested from a web server.
TEST_F(WizardStepsTest, TestAndEditOnTheLockedFiles) {
    // The upper-case .PHP page is also collected by the folder scan, which gives four rows.
    work.write(QStringLiteral("site/login.PHP"), "<?php echo 'hi'; ?>\n<html><body>x</body></html>");
    openSingle("secret");
    addFolder(site);
    lock();
    ASSERT_EQ(lockedView().topLevelItemCount(), 4);

    // Nothing selected: the buttons do nothing.
    lockedView().clearSelection();
    // Clearing the current item as well as the selection leaves the buttons no row to act on.
    lockedView().setCurrentItem(nullptr);
    window->PnlStep5->TbnShow->click();
    window->PnlStep5->TbnEdit->click();
    EXPECT_TRUE(ui.openedUrls.isEmpty());

    // A PHP page gets a message and is not opened locally.
    selectLocked(QStringLiteral("login.PHP"));
    window->PnlStep5->TbnShow->click();
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("Please upload the file to web server to test the password "
                             "protection."));
    EXPECT_TRUE(ui.openedUrls.isEmpty());

    // An HTML page is opened as a local file URL.
    selectLocked(QStringLiteral("a.html"));
    window->PnlStep5->TbnShow->click();
    ASSERT_EQ(ui.openedUrls.size(), 1);
    EXPECT_EQ(ui.openedUrls[0].toLocalFile(), work.filePath(QStringLiteral("site/a.html")));

    // The user's editor gets the path as one argument, whatever it holds.
    const QByteArray visualBefore = qgetenv("VISUAL");
    // Two words: the editor command is split into program and argument.
    qputenv("VISUAL", "my-editor --new-window");
    // A name with a semicolon and spaces must reach the editor as one unsplit argument.
    const QString odd = work.write(QStringLiteral("site/x; rm -rf y.html"), "<html></html>");
    window->fileList().add(odd);
    // Makes the new row current in step 1's list, so the edit menu item opens that file.
    window->PnlStep1->LvwFileList->setCurrentIndex(
        window->fileList().index(window->fileList().indexOf(odd), 0));
    window->MIFileEditClick();
    selectLocked(QStringLiteral("a.html"));
    // The step-5 edit button starts the same editor on the selected locked page.
    window->PnlStep5->TbnEdit->click();
    if (visualBefore.isNull()) {
        qunsetenv("VISUAL");
    } else {
        qputenv("VISUAL", visualBefore);
    }
    // One program start per edit. The first is the split editor words followed by the odd path as
    // a single entry.
    ASSERT_EQ(ui.startedPrograms.size(), 2);
    EXPECT_EQ(ui.startedPrograms[0], (QStringList{QStringLiteral("my-editor"),
                                                  QStringLiteral("--new-window"), odd}));
    EXPECT_EQ(ui.startedPrograms[1].constLast(), work.filePath(QStringLiteral("site/a.html")));
}

// The step-1 list: case duplicates, trailing separators, the folder history, missing folders, save
// and load, and deleting a row.
TEST_F(WizardStepsTest, FileListDropsCaseDuplicatesAndScansTrailingSeparatorsAlike) {
    open();
    // Two names that differ only in letter case: only the first one is kept.
    ui.openFileLists.append({work.filePath(QStringLiteral("site/A.htm")),
                             work.filePath(QStringLiteral("site/a.HTM"))});
    window->PnlStep1->TbnAddFile->click();
    ASSERT_EQ(window->fileList().count(), 1);
    EXPECT_EQ(window->fileList().paths()[0], work.filePath(QStringLiteral("site/A.htm")));
    EXPECT_TRUE(ui.fileFilters.constLast().startsWith(QStringLiteral("Web files (")));
    EXPECT_TRUE(window->project().isModified());

    window->PnlStep1->TbnDelAll->click();
    // Scanning with and without a trailing separator must give the same paths, none with a doubled
    // separator.
    addFolder(site + QDir::separator());
    const QStringList withSeparator = window->fileList().paths();
    window->PnlStep1->TbnDelAll->click();
    addFolder(site);
    EXPECT_EQ(window->fileList().paths(), withSeparator);
    EXPECT_EQ(withSeparator.size(), 3);
    EXPECT_FALSE(withSeparator.join(u'\n').contains(QStringLiteral("//")));

    // The history keeps each folder once, whatever its letter case.
    addFolder(site);
    QComboBox& history = *window->AddFolder->CmbFolder;
    // Exactly one history entry matches site as typed. The other one of the two is the entry with
    // the separator.
    EXPECT_EQ(history.findText(site), 1);
    EXPECT_EQ(history.count(), 2);  // with and without the separator

    // A folder that does not exist keeps the dialog open.
    const QString missing = work.filePath(QStringLiteral("nowhere"));
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& form = dynamic_cast<AddFolderDialog&>(dialog);
        // Set by hand so no earlier result stays on the form. After OK on a missing folder the
        // result is still not Accepted, and the script closes the dialog as Rejected.
        form.setResult(QDialog::Rejected);  // as exec() starts
        form.CmbFolder->setEditText(missing);
        form.BtnOK->click();
        EXPECT_NE(form.result(), int(QDialog::Accepted));
        return int(QDialog::Rejected);
    });
    window->PnlStep1->TbnAddFolder->click();
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("The folder ") + missing + QStringLiteral(" does not exist!"));
    // A folder that was refused is not added to the history.
    EXPECT_EQ(history.count(), 2);

    // Save and load give the same list; loading does not mark the project.
    const QString listFile = work.filePath(QStringLiteral("pages.lst"));
    // Answers the save dialog. The open dialog is answered next with the same file.
    ui.saveFileNames.append(listFile);
    window->PnlStep1->TbnSaveFileList->click();
    window->PnlStep1->TbnDelAll->click();
    window->project().setModified(false);
    ui.openFileNames.append(listFile);
    window->PnlStep1->TbnLoadFileList->click();
    EXPECT_EQ(window->fileList().paths(), withSeparator);
    EXPECT_FALSE(window->project().isModified());

    // Remove the selected row.
    window->PnlStep1->LvwFileList->setCurrentIndex(window->fileList().index(1, 0));
    const QString removed = window->fileList().paths()[1];
    window->PnlStep1->TbnDelFile->click();
    EXPECT_FALSE(window->fileList().contains(removed));
    EXPECT_EQ(window->fileList().count(), 2);
    EXPECT_TRUE(window->project().isModified());
}

// Step 4's multi-user template list: refused deletes and adds, a trimmed name, preview, rename in
// place, and that the changes still hold when the window is opened again.
TEST_F(WizardStepsTest, TemplateListsRefuseBadChangesAndLastToTheNextStart) {
    open();
    window->ShowStep(4);
    StyleStep& step = *window->PnlStep4;
    // With no options set, the page control holds only the multi-user tab.
    EXPECT_EQ(step.PageControlTemplate->count(), 1);
    EXPECT_EQ(step.PageControlTemplate->widget(0), step.TabSheetTemplateMulti);
    TemplateList& multi = window->templates().multi();
    // The single entry comes from the one template the fixture wrote into the multiusers folder.
    ASSERT_EQ(multi.count(), 1);

    // Deleting the last template is refused with a message.
    step.BtnMultiDel->click();
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("There should be at least one template file."));
    EXPECT_EQ(multi.count(), 1);

    // OK is offered only with both texts; a missing file is refused.
    auto fill = [this](const QString& name, const QString& file) {
        ui.dialogScripts.append([name, file](QDialog& dialog) {
            auto& form = dynamic_cast<TemplateFileDialog&>(dialog);
            EXPECT_FALSE(form.BtnOk->isEnabled());
            form.EditName->setText(name);
            EXPECT_FALSE(form.BtnOk->isEnabled());
            form.EditFile->setText(file);
            EXPECT_TRUE(form.BtnOk->isEnabled());
            form.BtnOk->click();
            return form.result();
        });
    };
    fill(QStringLiteral("Mine"), work.filePath(QStringLiteral("missing.htm")));
    step.BtnMultiAdd->click();
    EXPECT_EQ(ui.messageTexts().constLast(), QStringLiteral("Specified template file does not exist!\r\n\r\n") +
                                                 work.filePath(QStringLiteral("missing.htm")));
    EXPECT_EQ(multi.count(), 1);

    const QString mine = work.write(QStringLiteral("mine.htm"), "<html><form></form></html>");
    // The spaces around the name are trimmed when the entry is stored.
    fill(QStringLiteral("  Mine  "), mine);
    step.BtnMultiAdd->click();
    ASSERT_EQ(multi.count(), 2);
    EXPECT_EQ(multi.entries()[1], (TemplateEntry{QStringLiteral("Mine"), mine}));
    EXPECT_EQ(multi.selectedRow(), 1);
    EXPECT_EQ(step.LvwMulti->currentIndex().row(), 1);
    // Changing the template lists does not mark the project as modified.
    EXPECT_FALSE(window->project().isModified());

    // Preview opens the selected template, which is the row just added.
    step.BtnMultiStylePreview->click();
    ASSERT_EQ(ui.openedUrls.size(), 1);
    EXPECT_EQ(ui.openedUrls[0].toLocalFile(), mine);

    // A name is renamed in place.
    const QModelIndex first = multi.index(0, TemplateList::NameColumn);
    step.LvwMulti->setCurrentIndex(first);
    step.LvwMulti->edit(first);
    auto* editor = step.LvwMulti->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    typeInto(editor, QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(multi.entries()[0].name, QStringLiteral("Renamed"));

    // Closed before it is destroyed, so the window's closing runs; the new window then reads the
    // lists from the same installation folder.
    window->close();
    window.reset();
    open();
    ASSERT_EQ(window->templates().multi().count(), 2);
    EXPECT_EQ(window->templates().multi().entries()[0].name, QStringLiteral("Renamed"));
    EXPECT_EQ(window->templates().multi().entries()[1].name, QStringLiteral("Mine"));
}

// The locked-file menu: its items follow the selection and the chosen path. A double-click on step
// 1 shows a file's properties.
TEST_F(WizardStepsTest, PopupMenusFollowTheSelectionAndThePath) {
    openSingle("secret");
    addFolder(site);
    lock();
    FinishStep& step = *window->PnlStep5;
    // Calls the context handler directly and then hides the menu; the items keep the states the
    // handler gave them.
    auto popUp = [&] {
        window->LvwFileShowContextPopup(QPoint(4, 4));
        step.PopupMenuLockedFile->hide();
    };
    lockedView().clearSelection();
    lockedView().setCurrentItem(nullptr);
    // With no row, open and restore are off, while restore-all stays visible.
    popUp();
    EXPECT_FALSE(step.MILockedOpen->isEnabled());
    EXPECT_FALSE(step.MILockedRestore->isEnabled());
    EXPECT_TRUE(step.MILockedRestoreallfiles->isVisible());

    selectLocked(QStringLiteral("a.html"));
    popUp();
    EXPECT_TRUE(step.MILockedOpen->isEnabled());
    EXPECT_TRUE(step.MILockedRestore->isEnabled());
    // Restoring one page from the menu drops its row and gives back a.html's original bytes.
    step.MILockedRestore->trigger();
    EXPECT_EQ(lockedView().topLevelItemCount(), 2);
    EXPECT_EQ(readAll(work.filePath(QStringLiteral("site/a.html"))), pages[0].second);

    window->ShowStep(1);
    clickOn(window->PnlStep1->RdoRestore);
    // In the un-lock path both restore items are hidden.
    popUp();
    EXPECT_FALSE(step.MILockedRestore->isVisible());
    EXPECT_FALSE(step.MILockedRestoreallfiles->isVisible());

    // A double-click on the file list shows the file's properties.
    QString shownName;
    ui.dialogScripts.append([&](QDialog& dialog) {
        shownName = dynamic_cast<FilePropertiesDialog&>(dialog).LblName->text();
        return int(QDialog::Accepted);
    });
    QTreeView& files = *window->PnlStep1->LvwFileList;
    // Lets the list lay out its rows so visualRect returns a real rectangle.
    QApplication::processEvents();
    const QRect row = files.visualRect(window->fileList().index(1, 0));
    ASSERT_FALSE(row.isEmpty());
    // Clicks first to select, then double-clicks the same point as a user would.
    QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(files.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(shownName, QStringLiteral("b.htm"));
}

}  // namespace
}  // namespace selvane::testing

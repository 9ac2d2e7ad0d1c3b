// Step 5: the lock and un-lock jobs run from the window, the list of the files
// they handled, and what the user can do with those files.
#include "wizard/MainWindow.h"

#include "jobs/JobGuard.h"
#include "jobs/LockJob.h"
#include "jobs/LockJobCheck.h"
#include "jobs/OutputFolder.h"
#include "jobs/UnlockJob.h"
#include "lists/FileList.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "store/TemplateIni.h"
#include "wizard/DeployServer.h"
#include "wizard/FileShell.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/JobProblemsDialog.h"
#include "wizard/JobRunner.h"
#include "wizard/StepPicture.h"
#include "wizard/ProgressDialog.h"
#include "wizard/LockQuestionDialog.h"
#include "wizard/RestoreErrorDialog.h"
#include "wizard/WizardInteraction.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <utility>

namespace selvane {

// How a job started from the window asks the user: its questions in the
// window's own dialogs, run through the seam so that tests can answer them.
// The job runs on another thread; the runner brings each call here.
class WindowJobInteraction : public UserInteraction {
public:
    // The object holds references only. m_jobUi, which lives inside the window, owns it.
    WindowJobInteraction(MainWindow& window, WizardInteraction& ui) : m_window(window), m_ui(ui) {}

    // While a job is gathering problems, a message that has only an OK button and is not
    // Information is queued in m_jobProblems and answered Ok at once, so the job keeps going. For
    // example, a Warning with Ok is queued, but a Warning with YesNo or any Information message is
    // shown to the user straight away.
    Reply message(MessageIcon icon, const QString& title, const QString& text,
                  MessageButtons buttons) override {
        // A page's problem waits for the job's end, with the others.
        if (m_window.m_gatherProblems && icon != MessageIcon::Information && buttons == MessageButtons::Ok) {
            m_window.m_jobProblems.append(text);
            return Reply::Ok;
        }
        return m_ui.message(icon, title, text, buttons);
    }

    LockedBeforeReply askLockedBefore(const QString& pagePath) override {
        LockQuestionDialog& dialog = *m_window.QueryLock;
        dialog.prepare(pagePath);
        // prepare fills the dialog for this page, and reply turns the dialog's exec result into
        // the job's answer. The dialog is shared, so it is refilled before each question.
        return dialog.reply(m_ui.execDialog(dialog));
    }

    RestoreErrorReply reportRestoreError(const QString& errorText) override {
        RestoreErrorDialog& dialog = *m_window.QueryRestore;
        dialog.prepare(errorText);
        return dialog.reply(m_ui.execDialog(dialog));
    }

private:
    MainWindow& m_window;
    WizardInteraction& m_ui;
};

// This must run before any job starts or jobRunning is called, because jobRunning dereferences
// m_jobs without checking it. The window is the runner's Qt parent.
void MainWindow::startJobs() {
    m_jobUi = std::make_unique<WindowJobInteraction>(*this, m_ui);
    m_jobs = new JobRunner(*m_jobUi, this);
}

ProgressDialog* MainWindow::progressWindow() const {
    return m_progress.data();
}

bool MainWindow::jobRunning() const {
    return m_jobs->isRunning();
}

// The end callback runs in this order: delete the progress window, stop gathering, run afterJob,
// refresh both lists, show the queued problems, then switch the controls back on.
void MainWindow::runJob(const QString& verb, int total, JobRunner::Job job,
                       std::function<void()> afterJob) {
    setJobRunning(true);
    auto* progress = new ProgressDialog(verb, total, this);
    m_progress = progress;
    // Cancel only asks the runner to stop. The job ends at whatever point the runner next checks.
    connect(progress, &ProgressDialog::cancelRequested, m_jobs, &JobRunner::requestStop);
    connect(m_jobs, &JobRunner::progress, progress, &ProgressDialog::showPage);
    // The count message of the job follows without the progress window.
    connect(m_jobs, &JobRunner::progressEnded, progress, &QWidget::hide);
    progress->show();
    // This centres the progress window on the main window. For example, with the window's centre
    // at (500,400) and the progress rect's centre at (150,50), its top-left goes to (350,350).
    progress->move(frameGeometry().center() - progress->rect().center());
    // Problems are cleared before the job starts so that leftovers from an earlier job are not
    // shown with this one.
    m_jobProblems.clear();
    m_gatherProblems = true;
    m_jobs->start(std::move(job), [this, verb, afterJob = std::move(afterJob)] {
        // The progress window is deleted rather than hidden, so each job creates a fresh one.
        delete m_progress.data();
        m_gatherProblems = false;
        // afterJob runs first so that m_lockedRows holds the new rows before refreshLockedView
        // redraws them.
        afterJob();
        // The job has rewritten pages: the sizes of the file list follow.
        m_files->refresh();
        refreshLockedView();
        if (!m_jobProblems.isEmpty()) {
            // std::exchange moves the queued problems into the dialog and leaves the member empty.
            // The verb captured by value names the job in the dialog.
            JobProblemsDialog problems(verb, std::exchange(m_jobProblems, {}), this);
            m_ui.execDialog(problems);
        }
        // The controls come back only after the problems dialog is closed, so nothing can start a
        // new job while the user reads it.
        setJobRunning(false);
        Q_EMIT jobFinished();
        // The user asked to close the window while the job ran.
        if (std::exchange(m_closeAfterJob, false)) close();
    });
}

void MainWindow::connectLockedView() {
    FinishStep* step = PnlStep5;
    connect(step->BtnCreate, &QPushButton::clicked, this, &MainWindow::BtnCreateClick);
    connect(step->TbnShow, &QToolButton::clicked, this, &MainWindow::MILockedOpenClick);
    connect(step->TbnEdit, &QToolButton::clicked, this, &MainWindow::MILockedEditClick);
    connect(step->TbnRestore, &QToolButton::clicked, this, &MainWindow::MILockedRestoreClick);
    connect(step->TbnRestoreAll, &QToolButton::clicked, this,
            &MainWindow::MILockedRestoreallfilesClick);
    connect(step->MILockedOpen, &QAction::triggered, this, &MainWindow::MILockedOpenClick);
    connect(step->MILockedEdit, &QAction::triggered, this, &MainWindow::MILockedEditClick);
    connect(step->MILockedProperties, &QAction::triggered, this,
            &MainWindow::MILockedPropertiesClick);
    connect(step->MILockedRestore, &QAction::triggered, this, &MainWindow::MILockedRestoreClick);
    connect(step->MILockedRestoreallfiles, &QAction::triggered, this,
            &MainWindow::MILockedRestoreallfilesClick);
    connect(step->LvwFileShow, &QTreeWidget::itemDoubleClicked, this,
            [this] { MILockedOpenClick(); });
    connect(step->LvwFileShow, &QWidget::customContextMenuRequested, this,
            &MainWindow::LvwFileShowContextPopup);
    connect(step->RdoLockInPlace, &QRadioButton::clicked, this, &MainWindow::RdoLockTargetClick);
    connect(step->RdoLockIntoFolder, &QRadioButton::clicked, this, &MainWindow::RdoLockTargetClick);
    // textEdited fires only for the user's typing, not for setText, so setLockTarget filling this
    // field does not mark the project modified.
    connect(step->EdtOutputFolder, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_lockTarget.folder = text.trimmed();
        m_project->markModified();
    });
    connect(step->BtnOutputFolder, &QToolButton::clicked, this, &MainWindow::BtnOutputFolderClick);
    // textChanged also fires when the text is set in code. setLockTarget stores the patterns
    // before it fills the memo, so the comparison below stops that change from marking the project
    // modified.
    connect(step->MemoPublicFiles, &QPlainTextEdit::textChanged, this, [this] {
        const QStringList patterns = PnlStep5->publicFiles();
        if (patterns == m_lockTarget.publicFiles) return;
        m_lockTarget.publicFiles = patterns;
        m_project->markModified();
    });
}

void MainWindow::setLockTarget(const LockTarget& target) {
    // m_lockTarget is assigned before any widget is touched, so the change handlers above find the
    // same values and return early. setChecked emits toggled but not clicked, so
    // RdoLockTargetClick is not called from here.
    m_lockTarget = target;
    FinishStep* step = PnlStep5;
    step->RdoLockIntoFolder->setChecked(target.intoFolder);
    step->RdoLockInPlace->setChecked(!target.intoFolder);
    step->EdtOutputFolder->setText(target.folder);
    // The memo is rewritten only when its patterns differ, which leaves the user's own text and
    // cursor alone when they already match.
    if (step->publicFiles() != target.publicFiles) step->setPublicFiles(target.publicFiles);
    updateUnlockActions();
    refreshFinishHints();
}

void MainWindow::refreshFinishHints() {
    const LockSettings& options = m_options->lock();
    // The public files field appears only when locking into a folder with strong settings.
    // Unlocking or locking in place hides it.
    PnlStep5->showPublicFiles(m_lockMode && m_lockTarget.intoFolder && isStrong(options));
    // Estimated for the step in view only: a list of thousands of users
    // takes a moment.
    if (m_currentStep != 5) return;
    // This uses a copy of the options with the current user list, so the warning reflects the
    // users as they are now. An empty string clears the warning while unlocking.
    LockSettings settings = options;
    settings.UserChain = m_users->users();
    PnlStep5->showWeakPasswords(m_lockMode ? WeakPasswordWarning(settings) : QString());
}

void MainWindow::RdoLockTargetClick() {
    const bool intoFolder = PnlStep5->RdoLockIntoFolder->isChecked();
    // Both radio buttons call this handler. Clicking the one already checked changes nothing and
    // does not mark the project modified.
    if (intoFolder == m_lockTarget.intoFolder) return;
    m_lockTarget.intoFolder = intoFolder;
    updateUnlockActions();
    refreshFinishHints();
    m_project->markModified();
}

void MainWindow::BtnOutputFolderClick() {
    const QString folder = m_ui.existingFolder(this, QStringLiteral("Lock into folder"));
    if (folder.isEmpty()) return;
    // Picking a folder also switches to locking into a folder and keeps the public files.
    // setLockTarget does not mark the project modified itself, so it is done here.
    setLockTarget(LockTarget{true, folder, m_lockTarget.publicFiles});
    m_project->markModified();
}

// While a job runs the window stays live, so everything that could start a
// second job or change the list it walks is switched off.
void MainWindow::setJobRunning(bool running) {
    PnlStep5->BtnCreate->setEnabled(!running);
    updateUnlockActions();
    PnlStep5->LvwFileShow->setEnabled(!running);
    PnlStep1->setEnabled(!running);
    Picture->setEnabled(!running);
    // Back also stays disabled on step 0, where there is nothing to go back to.
    BtnBack->setEnabled(!running && m_currentStep != 0);
    menuBar()->setEnabled(!running);
}

void MainWindow::updateUnlockActions() {
    const bool offered = unlockActionsOffered();
    // The null check lets this run before startJobs has created the runner, where jobRunning would
    // dereference null.
    const bool idle = m_jobs == nullptr || !jobRunning();
    for (QToolButton* button : {PnlStep5->TbnRestore, PnlStep5->TbnRestoreAll}) {
        button->setVisible(offered);
        button->setEnabled(offered && idle);
    }
}

// The view is rebuilt from m_lockedRows in order, so top-level item i always stands for
// m_lockedRows[i]. selectedLockedRow relies on this.
void MainWindow::refreshLockedView() {
    QTreeWidget* view = PnlStep5->LvwFileShow;
    view->clear();
    for (const LockedFileRow& row : std::as_const(m_lockedRows)) {
        auto* item = new QTreeWidgetItem(view, {row.FileName, row.Path, row.Size});
        item->setToolTip(0, row.fullPath());
    }
}

int MainWindow::selectedLockedRow() const {
    QTreeWidget* view = PnlStep5->LvwFileShow;
    const QList<QTreeWidgetItem*> selected = view->selectedItems();
    if (selected.isEmpty()) return -1;
    const int row = view->indexOfTopLevelItem(selected.constFirst());
    // Returns the index of the first selected item, or -1 when nothing is selected or the index
    // lies past m_lockedRows.
    return row < static_cast<int>(m_lockedRows.size()) ? row : -1;
}

void MainWindow::BtnCreateClick() {
    // Two checks apply: this window's own runner and JobGuard. A refusal at any check below leaves
    // the previous result list untouched, because the rows are cleared only after every check has
    // passed.
    if (jobRunning() || JobGuard::jobRunning()) return;
    const bool single = m_options->lock().SingleMode;

    LockJobRequest request;
    if (m_lockMode) {
        request.settings = m_options->lock();
        request.settings.TemplatePath = checkedTemplate(single);
        // An empty template path ends the action without starting a job.
        if (request.settings.TemplatePath.isEmpty()) return;
        request.settings.MakeBackup = PnlStep1->ChkBackupFile->isChecked();
        request.settings.UserChain = m_users->users();
        // Refuse a job whose pages nobody could open before any page is touched.
        if (const Result<void> usable = CheckLockRequest(request); !usable) {
            m_ui.notify(MessageIcon::Warning, usable.errorMessage());
            return;
        }
    }
    // The job walks a copy: the list cannot change under it.
    request.files = m_files->paths();
    if (m_lockMode) {
        if (const Result<void> own = CheckOwnPassword(request.settings); !own) {
            m_ui.notify(MessageIcon::Warning, own.errorMessage());
            return;
        }
        // When a strong job would touch ASP pages, the user must answer Yes to continue. A Yes
        // also sets compatibleAsp for the whole job.
        const QStringList aspPages = StrongJobAspPages(request);
        if (!aspPages.isEmpty()) {
            if (m_ui.notify(MessageIcon::Warning, StrongAspQuestion(aspPages),
                            MessageButtons::YesNo) != Reply::Yes) {
                return;
            }
            request.compatibleAsp = true;
        }
    }
    // The progress total is the size of the whole list, taken from the same copy the job walks.
    const auto total = static_cast<int>(request.files.size());
    if (m_lockMode && m_lockTarget.intoFolder) {
        if (m_lockTarget.folder.isEmpty()) {
            m_ui.notify(MessageIcon::Warning, QStringLiteral("Please choose the folder to lock into."));
            return;
        }
        // A relative folder is the project's, as the command line takes it;
        // without a project file there is nothing to take it from.
        QString outputFolder = m_lockTarget.folder;
        // For example, with a project file in /sites/a, the folder "out" becomes /sites/a/out, and
        // "../out" is cleaned to /sites/out.
        if (QDir::isRelativePath(outputFolder)) {
            if (m_project->path().isEmpty()) {
                m_ui.notify(MessageIcon::Warning,
                            QStringLiteral("The folder to lock into, \"%1\", is not a full path. Save the "
                                           "project first (the folder is then taken from the project's "
                                           "folder), or choose the folder.")
                                .arg(outputFolder));
                return;
            }
            outputFolder = QDir::cleanPath(QFileInfo(m_project->path()).absoluteDir().absoluteFilePath(outputFolder));
        }
        // The output plan is built from the folders added in step 1 together with the files
        // themselves. A plan error stops the job before any page is touched.
        Result<OutputPlan> plan = PlanOutputFolder(OutputFolderRequest{
            outputFolder, JobSourceFolders({m_addedFolders, request.files}), request.files, false});
        if (!plan) {
            m_ui.notify(MessageIcon::Error, plan.errorMessage());
            return;
        }
        request.output = std::move(plan).value();
        request.publicFiles = m_lockTarget.publicFiles;
    }

    // The old rows are cleared before the job starts so that the result view stays empty while it
    // runs.
    m_lockedRows.clear();
    refreshLockedView();
    // This stays empty when locking in place or unlocking. MILockedOpenClick uses it to decide
    // whether to open pages through the deploy server.
    m_lastOutputFolder = request.output ? request.output->outputFolder : QString();
    // Written by the job's thread, read here once it has ended.
    auto failure = std::make_shared<QString>();
    // The job lambda and the end lambda hold the same shared objects. That is how the results
    // cross from the job's thread to the window's thread.
    auto rows = std::make_shared<LockedFileRows>();
    if (m_lockMode) {
        auto siteKeys = std::make_shared<LockJobResult>();
        runJob(
            QStringLiteral("Locking"), total,
            [request, failure, rows, siteKeys](UserInteraction& ui) {
                const Result<LockJobResult> done = RunLockJob(request, ui);
                if (done) {
                    *rows = done->rows;
                    *siteKeys = *done;
                } else {
                    *failure = done.errorMessage();
                }
            },
            [this, failure, rows, siteKeys] {
                // Keys the job had to draw stay with the options, so the next
                // job's pages share remembered logins with these.
                if (!siteKeys->strongSalt.isEmpty()) {
                    m_options->edit([&](OptionSettings& o) {
                        o.lock.StrongSalt = siteKeys->strongSalt;
                        o.lock.PhpSiteId = siteKeys->phpSiteId;
                        o.lock.PhpSecret = siteKeys->phpSecret;
                    });
                }
                finishJob(*rows, *failure);
            });
    } else {
        runJob(
            QStringLiteral("Un-locking"), total,
            [files = request.files, failure, rows](UserInteraction& ui) {
                const Result<UnlockJobResult> done = RunUnlockJob(files, ui);
                if (done) {
                    *rows = done->rows;
                } else {
                    *failure = done.errorMessage();
                }
            },
            [this, failure, rows] { finishJob(*rows, *failure); });
    }
}

// The rows replace the list even when the job failed. Since the job lambda writes no rows on
// failure, the list is then empty and the error is shown.
void MainWindow::finishJob(const LockedFileRows& rows, const QString& failure) {
    m_lockedRows = rows;
    if (!failure.isEmpty()) m_ui.notify(MessageIcon::Error, failure);
}

void MainWindow::MILockedOpenClick() {
    const int row = selectedLockedRow();
    if (row < 0) return;
    const QString path = m_lockedRows.at(row).fullPath();
    // Server pages cannot be viewed as local files, so the user is told to upload them instead.
    if (FileShell::isServerPage(path)) {
        m_ui.notify(MessageIcon::Information,
                    QStringLiteral("Please upload the file to web server to test the password "
                                   "protection."));
        return;
    }
    // A folder locked into is shown as a web server would show it, where the
    // site's service worker runs and opens its files.
    if (!m_lastOutputFolder.isEmpty()) {
        // The deploy server is created on first use and then reused. If the URL is invalid or
        // cannot be opened, the page is opened as a local file instead.
        if (!m_deployServer) m_deployServer = new DeployServer(this);
        const QUrl url = m_deployServer->urlFor(m_lastOutputFolder, path);
        if (url.isValid() && m_ui.openUrl(url)) return;
    }
    FileShell(m_ui, this).OpenFile(path);
}

void MainWindow::MILockedEditClick() {
    const int row = selectedLockedRow();
    if (row < 0) return;
    const QString path = m_lockedRows.at(row).fullPath();
    FileShell shell(m_ui, this);
    // Server pages go to EditInNotepad and all other pages to EditWithEditor.
    if (FileShell::isServerPage(path)) {
        shell.EditInNotepad(path);
    } else {
        shell.EditWithEditor(path);
    }
}

void MainWindow::MILockedPropertiesClick() {
    const int row = selectedLockedRow();
    if (row < 0) return;
    FileShell(m_ui, this).ShowFileProperties(m_lockedRows.at(row).fullPath());
}

void MainWindow::MILockedRestoreClick() {
    if (jobRunning() || JobGuard::jobRunning() || !unlockActionsOffered()) return;
    const int row = selectedLockedRow();
    if (row < 0) return;
    // This runs at once on the window's thread, without runJob or a progress window. The view is
    // then redrawn from m_lockedRows.
    UnlockSelectedRow(m_lockedRows, row, m_ui);
    refreshLockedView();
}

void MainWindow::MILockedRestoreallfilesClick() {
    // An empty list returns here, which is why restore-all can stay enabled in the menu.
    if (jobRunning() || JobGuard::jobRunning() || !unlockActionsOffered() || m_lockedRows.isEmpty()) return;
    const Reply sure = m_ui.notify(
        MessageIcon::Information,
        QStringLiteral("Un-lock all %1 file(s) of the list? Each page gets its original back from its "
                       "backup copy.")
            .arg(m_lockedRows.size()),
        MessageButtons::YesNo);
    if (sure != Reply::Yes) return;
    // The job works on a copy of the rows. The end lambda writes that copy back to m_lockedRows
    // before runJob's end refreshes the view.
    auto rows = std::make_shared<LockedFileRows>(m_lockedRows);
    runJob(
        QStringLiteral("Un-locking"), static_cast<int>(rows->size()),
        [rows](UserInteraction& ui) { UnlockAllRows(*rows, ui); },
        [this, rows] { m_lockedRows = *rows; });
}

void MainWindow::LvwFileShowContextPopup(const QPoint& position) {
    FinishStep* step = PnlStep5;
    // Each action on a single row is enabled only for a selection that selectedLockedRow accepts.
    // Restore-all keeps its enabled state, and both restore items are hidden when unlocking is not
    // offered.
    const bool selected = selectedLockedRow() >= 0;
    for (QAction* item : {step->MILockedOpen, step->MILockedEdit, step->MILockedProperties,
                          step->MILockedRestore}) {
        item->setEnabled(selected);
    }
    step->MILockedRestore->setVisible(unlockActionsOffered());
    step->MILockedRestoreallfiles->setVisible(unlockActionsOffered());
    step->PopupMenuLockedFile->popup(step->LvwFileShow->viewport()->mapToGlobal(position));
}

}  // namespace selvane

#pragma once

#include "base/InstallFolder.h"
#include "jobs/LockedFileRow.h"
#include "store/UserConfig.h"
#include "wizard/JobRunner.h"
#include "store/ProjectFile.h"
#include "wizard/HelpPages.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QSettings;
class QStackedWidget;

namespace selvane {

// The icon of the program's desktop entry, for its windows.
QIcon applicationIcon();

class FileList;
class FilesStep;
class FinishStep;
class OptionsModel;
struct OptionSettings;
class OptionsStep;
class PasswordStep;
class ProjectState;
class RecentProjects;
class StepPicture;
class StyleStep;
class AboutDialog;
class AddFolderDialog;
class AdvancedOptionsDialog;
class ProgressDialog;
class LockQuestionDialog;
class RestoreErrorDialog;
class TemplateFileDialog;
class TemplateLists;
class UserList;
class WelcomeStep;
class WizardInteraction;

// What the window is given from outside: where the installation lies, how it
// talks to the user, where the user's own settings are kept, and where the
// recent projects are kept.
struct WizardEnvironment {
    InstallFolder installFolder = InstallFolder::ofApplication();
    WizardInteraction* ui = nullptr;
    // default.ini, template.ini and the recent projects of this user.
    UserConfig userConfig = UserConfig::ofUser();
    // Opens the settings that hold the recent projects; by default recent.ini
    // in the user's settings folder.
    std::function<std::unique_ptr<QSettings>()> recentSettings;
};

// The wizard's main window: the step picture, six steps shown one at a time,
// Back, Next, Help and Exit, and the main menu. It owns the project's state
// for the whole run; the steps and dialogs are views over it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kSinglePasswordMode = 2000;
    static constexpr int kMultiUserMode = 2001;

    explicit MainWindow(WizardEnvironment environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    int currentStep() const { return m_currentStep; }
    bool lockMode() const { return m_lockMode; }
    int passwordMode() const;
    int protectionCode() const;

    OptionsModel& options() { return *m_options; }
    ProjectState& project() { return *m_project; }
    TemplateLists& templates() { return *m_templates; }
    FileList& fileList() { return *m_files; }
    UserList& userList() { return *m_users; }
    const InstallFolder& installFolder() const { return m_env.installFolder; }
    const UserConfig& userConfig() const { return m_env.userConfig; }

    StepPicture* Picture;
    QStackedWidget* Steps;
    WelcomeStep* PnlStep0;
    FilesStep* PnlStep1;
    PasswordStep* PnlStep2;
    OptionsStep* PnlStep3;
    StyleStep* PnlStep4;
    FinishStep* PnlStep5;
    QPushButton* BtnHelp;
    QPushButton* BtnBack;
    QPushButton* BtnNext;
    QPushButton* BtnExit;

    QMenu* mnuProject;
    QAction* MINewProject;
    QAction* MILoadProject;
    QMenu* mnuReopen;
    QAction* MISaveProject;
    QAction* MISaveProjectAs;
    QAction* MIExit;
    QMenu* mnuOptions;
    QAction* MILoadDefault;
    QAction* MISaveDefault;
    QMenu* mnuHelp;
    QAction* MIHomePage;
    QAction* MIOnlineSupport;
    QAction* MIContactUs;
    QAction* MIAbout;

    AddFolderDialog* AddFolder;
    AboutDialog* AboutBox;
    AdvancedOptionsDialog* AdvancedStep3;
    LockQuestionDialog* QueryLock;
    RestoreErrorDialog* QueryRestore;
    TemplateFileDialog* TemplateFile;

    // The files the last job protected or restored, as LvwFileShow lists them.
    const LockedFileRows& lockedRows() const { return m_lockedRows; }

    // Whether a lock or un-lock job runs; it runs on a thread of its own.
    bool jobRunning() const;
    JobRunner& jobRunner() { return *m_jobs; }
    // The progress window of the running job, if any.
    ProgressDialog* progressWindow() const;

    // Where the Lock button puts the locked pages; saved with the project.
    const LockTarget& lockTarget() const { return m_lockTarget; }
    // Shows a target loaded with a project (or the default of a new one)
    // without marking the project modified.
    void setLockTarget(const LockTarget& target);

Q_SIGNALS:
    // A job started from the window has ended and its rows are shown.
    void jobFinished();

public Q_SLOTS:
    // Navigation
    void ShowStep(int step);
    void BtnNextClick();
    void BtnBackClick();

    // Step 1: Lock or Un-lock path, backup copies
    void RdoProtectClick();
    void ChkBackupFileClick();

    // Step 1: the file list
    void TbnAddFileClick();
    void TbnAddFolderClick();
    void TbnDelFileClick();
    void TbnDelAllClick();
    void TbnSaveFileListClick();
    void TbnLoadFileListClick();
    void LvwFileListContextPopup(const QPoint& position);
    void MIFileOpenClick();
    void MIFileEditClick();
    void MIFilePropertiesClick();
    void RefreshFileList();

    // Step 3
    void BtnAdvancedStep3Click();

    // Step 5: the lock or un-lock job, and the files it handled
    void BtnCreateClick();
    void MILockedOpenClick();
    void MILockedEditClick();
    void MILockedPropertiesClick();
    void MILockedRestoreClick();
    void MILockedRestoreallfilesClick();
    // "Try it on a sample site" of the welcome step.
    void trySampleSite();
    void LvwFileShowContextPopup(const QPoint& position);
    void RdoLockTargetClick();
    void BtnOutputFolderClick();

    // Project menu
    void MINewProjectClick();
    void MILoadProjectClick();
    void MISaveProjectClick();
    void MISaveProjectAsClick();
    void reopenProject(const QString& path);

    // Options menu
    void MILoadDefaultClick();
    void MISaveDefaultClick();

    // Help
    void openHelp(selvane::HelpPage page);
    void MIAboutClick();

public:
    // Options from a settings or project file into the model; an empty path
    // means config.ini or else default.ini. Returns whether a file was read.
    bool LoadOptions(const QString& path);
    // Writes the options alone; reports a failure to the user.
    bool SaveOptions(const QString& path);
    // Writes the template lists to the user's template.ini; reports a failure.
    bool saveTemplates();
    // The close query: asks to save a modified project. False keeps the window open.
    bool FormCloseQuery();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    void connectFileList();
    void connectTemplates();
    void templateAdd(bool singleMode);
    void templateEdit(bool singleMode);
    void templateDelete(bool singleMode);
    void templatePreview(bool singleMode);
    // The checked template of a password mode for the next step or the job. A
    // missing or unusable file is named, and its row may get another file at
    // once; empty when none is usable.
    QString checkedTemplate(bool singleMode);
    QString selectedFilePath() const;
    void connectLockedView();
    void setJobRunning(bool running);
    // Un-locking from the list needs backups beside the pages: in place only.
    bool unlockActionsOffered() const { return m_lockMode && !m_lockTarget.intoFolder; }
    void updateUnlockActions();
    // What the last step says of the job to come: the public files where they
    // apply, and a warning when a password is weak.
    void refreshFinishHints();
    void startJobs();
    // Runs a job off this thread with its progress window; afterJob runs here
    // once it has ended.
    void runJob(const QString& verb, int total, JobRunner::Job job,
                std::function<void()> afterJob);
    void finishJob(const LockedFileRows& rows, const QString& failure);
    void refreshLockedView();
    int selectedLockedRow() const;
    friend class WindowJobInteraction;
    void connectSteps();
    void startUp();
    void refreshReopenMenu();
    void afterOptionsLoaded(const OptionSettings& loaded);
    bool saveProjectTo(const QString& path);
    void loadProjectFrom(const QString& path);
    enum class SaveOutcome { Saved, Cancelled, Failed };
    SaveOutcome saveProject();
    SaveOutcome saveProjectAs();
    // "Save Project", or "Save Project As" while the project has no file name.
    SaveOutcome saveForQuestion();

    WizardEnvironment m_env;
    WizardInteraction& m_ui;
    OptionsModel* m_options;
    ProjectState* m_project;
    RecentProjects* m_recent;
    TemplateLists* m_templates;
    FileList* m_files;
    UserList* m_users;

    int m_currentStep = -1;
    bool m_lockMode = true;
    LockedFileRows m_lockedRows;
    std::unique_ptr<UserInteraction> m_jobUi;
    JobRunner* m_jobs = nullptr;
    QPointer<ProgressDialog> m_progress;
    bool m_closeAfterJob = false;
    // While a job runs its errors and warnings are gathered here, and shown
    // together once it has ended.
    bool m_gatherProblems = false;
    QStringList m_jobProblems;
    LockTarget m_lockTarget;
    // The folder the last job locked into (empty: in place), and the server
    // that shows it to Test over http; made when first needed.
    QString m_lastOutputFolder;
    class DeployServer* m_deployServer = nullptr;
    // The folders added whole to the file list: locked into a folder, their
    // other files go along (JobSourceFolders).
    QStringList m_addedFolders;
};

}  // namespace selvane

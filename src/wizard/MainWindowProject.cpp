// The Project and Options menus, and the order of closing.
#include "wizard/MainWindow.h"

#include "lists/FileList.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/OptionsStore.h"
#include "store/ProjectFile.h"
#include "store/ProjectState.h"
#include "store/RecentProjects.h"
#include "store/TemplateIni.h"
#include "wizard/WizardInteraction.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace selvane {

namespace {

const QString kProjectFilter = QStringLiteral("Selvane Project File (*.prj)");

}  // namespace

void MainWindow::afterOptionsLoaded(const OptionSettings& loaded) {
    m_options->reset(loaded);
    m_templates->selectFromOptions(loaded.lock.SingleStyle, loaded.lock.MultiStyle);
}

bool MainWindow::LoadOptions(const QString& path) {
    OptionSettings loaded = m_options->options();
    // No path: the installation's config.ini, else the user's default.ini or
    // the installation's copy of it.
    const QString file = path.isEmpty() ? m_env.userConfig.startupOptions(m_env.installFolder) : path;
    if (file.isEmpty()) return false;
    if (!loadOptions(file, loaded, m_env.installFolder, m_ui, m_templates->counts())) return false;
    afterOptionsLoaded(loaded);
    // Loading changes the controls as the user's clicks would, and so marks the
    // project; start-up and the project commands clear the mark afterwards.
    m_project->markModified();
    return true;
}

bool MainWindow::SaveOptions(const QString& path) {
    const Result<void> saved = saveOptions(path, m_options->options());
    if (!saved) m_ui.notify(MessageIcon::Error, saved.errorMessage());
    return saved.ok();
}

void MainWindow::MILoadDefaultClick() {
    const QString path =
        UserConfig::readable(m_env.userConfig.defaultIni(), m_env.installFolder.defaultIni());
    if (path.isEmpty()) return;
    if (!LoadOptions(path)) return;
    m_ui.notify(MessageIcon::Information,
                QStringLiteral("Loaded system default options for current project."));
}

void MainWindow::MISaveDefaultClick() {
    if (const Result<void> ready = m_env.userConfig.prepare(); !ready) {
        m_ui.notify(MessageIcon::Error, ready.errorMessage());
        return;
    }
    if (!SaveOptions(m_env.userConfig.defaultIni())) return;
    m_ui.notify(MessageIcon::Information,
                QStringLiteral("Current options have been saved as default."));
}

bool MainWindow::saveProjectTo(const QString& path) {
    const Result<void> saved =
        SaveProject(path, m_options->options(), *m_files, *m_users, m_lockTarget);
    if (!saved) m_ui.notify(MessageIcon::Error, saved.errorMessage());
    return saved.ok();
}

void MainWindow::loadProjectFrom(const QString& path) {
    m_project->setFile(path);
    m_ui.setStartFolder(QFileInfo(path).absolutePath());
    OptionSettings loaded = m_options->options();
    LockTarget target;
    m_addedFolders.clear();
    LoadProject(path, loaded, *m_files, *m_users, m_env.installFolder, m_ui, m_templates->counts(),
                &target);
    afterOptionsLoaded(loaded);
    setLockTarget(target);
    m_project->setModified(false);
}

MainWindow::SaveOutcome MainWindow::saveForQuestion() {
    return m_project->hasFileName() ? saveProject() : saveProjectAs();
}

void MainWindow::MINewProjectClick() {
    if (m_project->isModified()) {
        const Reply reply = m_ui.notify(MessageIcon::Information,
                                        QStringLiteral("Do you want to save the current project?"),
                                        MessageButtons::YesNoCancel);
        if (reply == Reply::Cancel) return;
        // A project that was not written, because the save dialog was cancelled
        // or the file could not be written, is not thrown away.
        if (reply == Reply::Yes && saveForQuestion() != SaveOutcome::Saved) return;
    }
    m_project->setUntitled();
    setLockTarget({});
    MILoadDefaultClick();
    m_files->clear();
    m_addedFolders.clear();
    m_project->markModified();
    m_users->clear();
}

void MainWindow::MILoadProjectClick() {
    const QString path = m_ui.openFileName(this, QStringLiteral("Open Project"), kProjectFilter);
    if (path.isEmpty()) return;
    loadProjectFrom(path);
    m_recent->add(path);
}

void MainWindow::MISaveProjectClick() {
    saveProject();
}

void MainWindow::MISaveProjectAsClick() {
    saveProjectAs();
}

MainWindow::SaveOutcome MainWindow::saveProject() {
    if (!m_project->hasFileName()) return saveProjectAs();
    if (!saveProjectTo(m_project->path())) return SaveOutcome::Failed;
    m_project->setModified(false);
    return SaveOutcome::Saved;
}

MainWindow::SaveOutcome MainWindow::saveProjectAs() {
    const QString path = m_ui.saveFileName(this, QStringLiteral("Save Project As"), kProjectFilter,
                                           QStringLiteral("prj"));
    if (path.isEmpty()) return SaveOutcome::Cancelled;
    // The project takes the new name only once it is written there, so a failed
    // save leaves it modified under its old name.
    if (!saveProjectTo(path)) return SaveOutcome::Failed;
    m_project->setFile(path);
    m_ui.setStartFolder(QFileInfo(path).absolutePath());
    m_recent->add(path);
    return SaveOutcome::Saved;
}

void MainWindow::reopenProject(const QString& path) {
    if (!checkRecentProject(path, m_ui)) return;
    loadProjectFrom(path);
}

void MainWindow::refreshReopenMenu() {
    mnuReopen->clear();
    for (const QString& path : m_recent->paths()) {
        QString caption = path;
        caption.replace(u'&', QStringLiteral("&&"));  // a path has no accelerator letter
        QAction* item = mnuReopen->addAction(caption);
        item->setToolTip(path);
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { reopenProject(path); });
    }
    mnuReopen->setEnabled(m_recent->isEnabled());
}

bool MainWindow::FormCloseQuery() {
    if (!m_project->isModified()) return true;
    const Reply reply = m_ui.notify(MessageIcon::Information,
                                    QStringLiteral("Do you want to save the current project?"),
                                    MessageButtons::YesNoCancel);
    if (reply == Reply::Cancel) return false;
    // After Yes the window closes only once the project is written: Cancel in
    // the save dialog, like a failed save, keeps it open with the changes.
    if (reply == Reply::Yes) return saveForQuestion() == SaveOutcome::Saved;
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running job is never cut off in the middle of a page: the window asks
    // to cancel it, and closes once it has ended.
    if (jobRunning()) {
        event->ignore();
        const Reply reply = m_ui.notify(
            MessageIcon::Warning,
            QStringLiteral("A job is still running. Do you want to cancel it and exit?"),
            MessageButtons::YesNo);
        if (reply == Reply::Yes && jobRunning()) {
            m_closeAfterJob = true;
            m_jobs->requestStop();
        }
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The template lists and the recent projects are the user's, kept at every
    // closing; what cannot be written is said, and the window closes anyway.
    saveTemplates();
    if (const Result<void> ready = m_env.userConfig.prepare(); ready) {
        const std::unique_ptr<QSettings> settings = m_env.recentSettings();
        if (!m_recent->write(*settings)) {
            m_ui.notify(MessageIcon::Error,
                        QStringLiteral("Unable to save the recent projects to ") +
                            QDir::toNativeSeparators(settings->fileName()));
        }
    }
    event->accept();
}

bool MainWindow::saveTemplates() {
    Result<void> saved = m_env.userConfig.prepare();
    if (saved) saved = m_templates->save(m_env.userConfig.templateIni());
    if (!saved) m_ui.notify(MessageIcon::Error, saved.errorMessage());
    return saved.ok();
}

}  // namespace selvane

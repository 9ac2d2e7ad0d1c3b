// The Project and Options menus, and the order of closing.
#include "wizard/TFormMain.h"

#include "jobs/JobGuard.h"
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
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace selvane {

namespace {

const QString kProjectFilter = QStringLiteral("Selvane Project File (*.prj)");

}  // namespace

void TFormMain::afterOptionsLoaded(const OptionSettings& loaded) {
    m_options->reset(loaded);
    m_templates->selectFromOptions(loaded.lock.SingleStyle, loaded.lock.MultiStyle);
}

bool TFormMain::LoadOptions(const QString& path) {
    OptionSettings loaded = m_options->options();
    if (!loadOptions(path, loaded, m_env.installFolder, m_ui, m_templates->counts())) return false;
    afterOptionsLoaded(loaded);
    // Loading changes the controls as the user's clicks would, and so marks the
    // project; start-up and the project commands clear the mark afterwards.
    m_project->markModified();
    return true;
}

bool TFormMain::SaveOptions(const QString& path) {
    const Result<void> saved = saveOptions(path, m_options->options());
    if (!saved) m_ui.notify(MessageIcon::Error, saved.errorMessage());
    return saved.ok();
}

void TFormMain::MILoadDefaultClick() {
    const QString path = m_env.installFolder.defaultIni();
    if (!QFileInfo::exists(path)) return;
    if (!LoadOptions(path)) return;
    m_ui.notify(MessageIcon::Information,
                QStringLiteral("Loaded system default options for current project."));
}

void TFormMain::MISaveDefaultClick() {
    if (!SaveOptions(m_env.installFolder.defaultIni())) return;
    m_ui.notify(MessageIcon::Information,
                QStringLiteral("Current options have been saved as default."));
}

bool TFormMain::saveProjectTo(const QString& path) {
    const Result<void> saved = SaveProject(path, m_options->options(), *m_files, *m_users);
    if (!saved) m_ui.notify(MessageIcon::Error, saved.errorMessage());
    return saved.ok();
}

void TFormMain::loadProjectFrom(const QString& path) {
    m_project->setFile(path);
    OptionSettings loaded = m_options->options();
    LoadProject(path, loaded, *m_files, *m_users, m_env.installFolder, m_ui, m_templates->counts());
    afterOptionsLoaded(loaded);
    m_project->setModified(false);
}

TFormMain::SaveOutcome TFormMain::saveForQuestion() {
    return m_project->hasFileName() ? saveProject() : saveProjectAs();
}

void TFormMain::MINewProjectClick() {
    if (m_project->isModified()) {
        const Reply reply = m_ui.notify(MessageIcon::Information,
                                        QStringLiteral("Do you want to save the current project?"),
                                        MessageButtons::YesNoCancel);
        if (reply == Reply::Cancel) return;
        // A project that could not be written is not thrown away.
        if (reply == Reply::Yes && saveForQuestion() == SaveOutcome::Failed) return;
    }
    m_project->setUntitled();
    MILoadDefaultClick();
    m_files->clear();
    m_project->markModified();
    m_users->clear();
}

void TFormMain::MILoadProjectClick() {
    const QString path = m_ui.openFileName(this, QStringLiteral("Open Project"), kProjectFilter);
    if (path.isEmpty()) return;
    loadProjectFrom(path);
    m_recent->add(path);
}

void TFormMain::MISaveProjectClick() {
    saveProject();
}

void TFormMain::MISaveProjectAsClick() {
    saveProjectAs();
}

TFormMain::SaveOutcome TFormMain::saveProject() {
    if (!m_project->hasFileName()) return saveProjectAs();
    if (!saveProjectTo(m_project->path())) return SaveOutcome::Failed;
    m_project->setModified(false);
    return SaveOutcome::Saved;
}

TFormMain::SaveOutcome TFormMain::saveProjectAs() {
    const QString path = m_ui.saveFileName(this, QStringLiteral("Save Project As"), kProjectFilter,
                                           QStringLiteral("prj"));
    if (path.isEmpty()) return SaveOutcome::Cancelled;
    // The project takes the new name only once it is written there, so a failed
    // save leaves it modified under its old name.
    if (!saveProjectTo(path)) return SaveOutcome::Failed;
    m_project->setFile(path);
    m_recent->add(path);
    return SaveOutcome::Saved;
}

void TFormMain::reopenProject(const QString& path) {
    if (!checkRecentProject(path, m_ui)) return;
    loadProjectFrom(path);
}

void TFormMain::refreshReopenMenu() {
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

bool TFormMain::FormCloseQuery() {
    if (!m_project->isModified()) return true;
    const Reply reply = m_ui.notify(MessageIcon::Information,
                                    QStringLiteral("Do you want to save the current project?"),
                                    MessageButtons::YesNoCancel);
    if (reply == Reply::Cancel) return false;
    // After Yes the window closes even when the save dialog was cancelled, but
    // not when the project could not be written: the changes would be lost.
    if (reply == Reply::Yes) return saveForQuestion() != SaveOutcome::Failed;
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // A running job pumps events from inside this window's handler; the window
    // stays until the job is over.
    if (JobGuard::jobRunning() || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The template lists belong to the installation and are kept at every closing;
    // a file that cannot be written is passed over, as the start-up passes over a
    // missing one.
    (void)m_templates->save(m_env.installFolder);
    const std::unique_ptr<QSettings> settings = m_env.recentSettings();
    m_recent->write(*settings);
    event->accept();
}

}  // namespace selvane

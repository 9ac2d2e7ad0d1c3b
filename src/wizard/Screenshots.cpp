/*
 * Saves PNG pictures of the wizard's steps and dialogs into a folder, driving the given window
 * through each screen in turn. A local lambda shows each widget, grabs it and records the path or
 * the first failure. The window's own state is changed for the pictures and put back afterwards:
 * the password mode, the Lock or Un-lock path and the current step. Dialogs created here live in
 * their own block so they are gone after their picture. Any failed write makes the whole result
 * empty.
 */
#include "wizard/Screenshots.h"

#include "store/OptionsModel.h"
#include "wizard/FilesStep.h"
#include "wizard/MorePasswordsPanel.h"
#include "wizard/AboutDialog.h"
#include "wizard/AddFolderDialog.h"
#include "wizard/AdvancedOptionsDialog.h"
#include "wizard/FilePropertiesDialog.h"
#include "wizard/ProgressDialog.h"
#include "wizard/LockQuestionDialog.h"
#include "wizard/RestoreErrorDialog.h"
#include "wizard/TemplateFileDialog.h"
#include "wizard/AutoCreateDialog.h"
#include "wizard/FindUserDialog.h"
#include "wizard/MainWindow.h"
#include "wizard/PasswordDialog.h"
#include "wizard/UserPasswordDialog.h"
#include "wizard/UserListPanel.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>

namespace selvane {

namespace {

// Showing the widget and then processing pending events lets layout and painting run before the
// grab. The result is false when the PNG cannot be written.
bool savePicture(QWidget& widget, const QString& path) {
    widget.show();
    QApplication::processEvents();
    return widget.grab().save(path, "PNG");
}

}  // namespace

// Fails early with an empty list when the folder cannot be created; mkpath also succeeds when the
// folder already exists.
QStringList renderScreenshots(MainWindow& window, const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Unable to create folder: ") + folder;
        return {};
    }
    const QDir dir(folder);
    QStringList written;
    // Only the first failure is kept in error; later failures leave it unchanged, while successful
    // paths keep being added to written.
    auto shoot = [&](QWidget& widget, const QString& name) {
        const QString path = dir.filePath(name);
        if (savePicture(widget, path)) {
            written.append(path);
        } else if (error && error->isEmpty()) {
            *error = QStringLiteral("Unable to write ") + path;
        }
    };

    // The mode and step are read before anything changes so both can be put back after the
    // pictures.
    const bool wasSingle = window.options().lock().SingleMode;
    const int stepBefore = window.currentStep();
    const char* names[] = {"step0-welcome.png", "step1-files.png", "step2-password.png",
                           "step3-options.png", "step4-style.png", "step5-lock.png"};
    // The step number indexes names directly, so the loop bound must match the six entries of the
    // array.
    for (int step = 0; step <= 5; ++step) {
        window.ShowStep(step);
        shoot(window, QString::fromLatin1(names[step]));
        if (step == 2) {
            // The other password mode, shown without touching the project.
            window.options().adjust([&](OptionSettings& o) { o.lock.SingleMode = !wasSingle; });
            shoot(window, QStringLiteral("step2-password-single.png"));
            // This sets the saved value rather than toggling again, so the mode ends exactly as it
            // started.
            window.options().adjust([&](OptionSettings& o) { o.lock.SingleMode = wasSingle; });
        }
    }

    // The Un-lock path.
    window.PnlStep1->RdoRestore->setChecked(true);
    // The handler is called directly after each radio change. The second pair checks RdoProtect
    // again before the earlier step is shown.
    window.RdoProtectClick();
    window.ShowStep(5);
    shoot(window, QStringLiteral("unlock-step5.png"));
    window.PnlStep1->RdoProtect->setChecked(true);
    window.RdoProtectClick();
    // A negative current step falls back to step 0.
    window.ShowStep(stepBefore < 0 ? 0 : stepBefore);

    window.AdvancedStep3->loadFrom(window.options().lock());
    shoot(*window.AdvancedStep3, QStringLiteral("advanced-options.png"));
    window.AdvancedStep3->hide();
    shoot(*window.AboutBox, QStringLiteral("about.png"));
    window.AboutBox->hide();

    // The dialogs of the file list, the templates and the jobs.
    shoot(*window.AddFolder, QStringLiteral("add-folder.png"));
    window.AddFolder->hide();
    window.TemplateFile->prepare(
        QStringLiteral("Add login file template for single-user protection"), QString(), QString());
    shoot(*window.TemplateFile, QStringLiteral("template-file.png"));
    window.TemplateFile->hide();
    window.QueryLock->prepare(dir.filePath(QStringLiteral("index.html")));
    shoot(*window.QueryLock, QStringLiteral("query-lock.png"));
    window.QueryLock->hide();
    window.QueryRestore->prepare(QStringLiteral("Backup file ") +
                                 dir.filePath(QStringLiteral("index.html.PreLock")) +
                                 QStringLiteral(" not found. \r\n\r\nCannot restore the file."));
    shoot(*window.QueryRestore, QStringLiteral("query-restore.png"));
    window.QueryRestore->hide();
    {
        // The dialog lives on the stack inside this block, so it is destroyed, and disappears,
        // right after its picture.
        ProgressDialog progress(QStringLiteral("Locking"), 300, &window);
        progress.showPage(11, 300, dir.filePath(QStringLiteral("members.html")));
        shoot(progress, QStringLiteral("progress.png"));
    }
    {
        FilePropertiesDialog properties(&window);
        properties.showFile(window.installFolder().filePath(QStringLiteral("sample-site/index.html")));
        shoot(properties, QStringLiteral("file-properties.png"));
    }

    // findChild returns null when no such panel exists. Its pictures are then skipped without
    // setting an error.
    if (auto* users = window.findChild<UserListPanel*>()) {
        UserPasswordDialog& user = *users->FormUserPassword;
        user.setWindowTitle(QStringLiteral("Add User"));
        user.setUser(TUserList{"ann", "Xk4pQ7", "ann@example.com", "Ann Example", {}});
        shoot(user, QStringLiteral("user-password.png"));
        user.hide();
        users->FormAutoCreate->loadFrom(window.options().options().autoCreate);
        shoot(*users->FormAutoCreate, QStringLiteral("auto-create.png"));
        users->FormAutoCreate->hide();
        shoot(*users->FormFindUser, QStringLiteral("find-user.png"));
        users->FormFindUser->hide();
    }
    if (auto* more = window.findChild<MorePasswordsPanel*>()) {
        more->FormPassword->reset();
        shoot(*more->FormPassword, QStringLiteral("password.png"));
        more->FormPassword->hide();
    }

    // Files already written stay on disk even though an empty list is returned.
    if (error && !error->isEmpty()) return {};
    return written;
}

}  // namespace selvane

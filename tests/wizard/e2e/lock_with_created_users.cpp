// Locks one page the way a user does it in the wizard, for the browser test
// that opens it afterwards:
//   lock_with_created_users <installation folder> <work folder> <page> <user template> <count>
// The window runs over a copy of the installation's login templates in
// <work folder>/install. Step 1 adds the page, step 2 switches to the user list
// and fills it with the auto-create dialog, steps 3 and 4 are passed with Next,
// and step 5 locks. Prints, as JSON, the users made, the messages and dialogs
// shown, the rows of the locked-files view and the template used.
#include "../ScriptedWizardInteraction.h"
#include "lists/UserList.h"
#include "store/TemplateIni.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/AutoCreateDialog.h"
#include "wizard/MainWindow.h"
#include "wizard/UserListPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

using namespace selvane;
using selvane::testing::ScriptedWizardInteraction;

namespace {

int fail(const QString& why) {
    std::fprintf(stderr, "lock_with_created_users: %s\n", qPrintable(why));
    return 1;
}

// The login templates of both modes, copied so that the window's closing
// writes its template list into the copy.
bool copyTemplates(const QString& from, const QString& to) {
    for (const char* folder : {kSingleUserTemplateFolder, kMultiUserTemplateFolder}) {
        const QString source = QDir(from).filePath(QLatin1String(folder));
        const QString target = QDir(to).filePath(QLatin1String(folder));
        if (!QDir().mkpath(target)) return false;
        for (const QString& name : QDir(source).entryList({QStringLiteral("*.htm")}, QDir::Files)) {
            if (!QFile::copy(QDir(source).filePath(name), QDir(target).filePath(name))) return false;
        }
    }
    return true;
}

QJsonArray jsonOf(const QStringList& texts) {
    QJsonArray array;
    for (const QString& text : texts) array.append(text);
    return array;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 6) {
        return fail(QStringLiteral(
            "usage: <installation folder> <work folder> <page> <user template> <count>"));
    }
    const QString installSource = args.at(1);
    const QString workFolder = args.at(2);
    const QString page = args.at(3);
    const QString userTemplate = args.at(4);
    const int count = args.at(5).toInt();

    const QString installFolder = QDir(workFolder).filePath(QStringLiteral("install"));
    if (!copyTemplates(installSource, installFolder)) {
        return fail(QStringLiteral("cannot copy the login templates to ") + installFolder);
    }

    ScriptedWizardInteraction ui;
    WizardEnvironment environment;
    environment.installFolder = InstallFolder(installFolder);
    environment.ui = &ui;
    const QString recentFile = QDir(workFolder).filePath(QStringLiteral("recent.ini"));
    environment.recentSettings = [recentFile] {
        return std::make_unique<QSettings>(recentFile, QSettings::IniFormat);
    };
    auto window = std::make_unique<MainWindow>(environment);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return fail(QStringLiteral("no window"));

    // Welcome, then the page through the add-files button.
    window->BtnNext->click();
    ui.openFileLists.append(QStringList{page});
    window->PnlStep1->TbnAddFile->click();
    window->BtnNext->click();

    // A user list made by the auto-create dialog, answered as a user fills it.
    window->PnlStep2->RdoUserPassword->click();
    auto* users = window->findChild<UserListPanel*>();
    if (users == nullptr || window->currentStep() != 2) {
        return fail(QStringLiteral("the user list of step 2 is not there"));
    }
    ui.dialogScripts.append([&](QDialog& dialog) {
        auto& form = dynamic_cast<AutoCreateDialog&>(dialog);
        form.RdoUserList->click();
        form.EditUserTemplate->setText(userTemplate);
        form.EdtCount->setValue(count);
        form.BtnOk->click();
        return form.result();
    });
    users->TbnRandomUser->click();

    window->BtnNext->click();  // to the options
    window->BtnNext->click();  // to the login page's look
    window->BtnNext->click();  // to Lock
    if (window->currentStep() != 5) {
        return fail(QStringLiteral("stopped at step ") + QString::number(window->currentStep()));
    }
    {
        // The job runs on its own thread; the window shows its rows when it ends.
        QSignalSpy ended(window.get(), &MainWindow::jobFinished);
        window->PnlStep5->BtnCreate->click();
        if (!ended.wait(120000)) return fail(QStringLiteral("the lock job did not end"));
    }

    QJsonObject result;
    QJsonArray made;
    for (const TUserList& user : window->userList().users()) {
        made.append(QJsonArray{QString::fromLatin1(user.User), QString::fromLatin1(user.Password)});
    }
    result.insert(QStringLiteral("users"), made);
    result.insert(QStringLiteral("multiUser"), window->passwordMode() == MainWindow::kMultiUserMode);
    result.insert(QStringLiteral("messages"), jsonOf(ui.messageTexts()));
    result.insert(QStringLiteral("dialogs"), jsonOf(ui.dialogsShown));
    QStringList rows;
    const QTreeWidget& view = *window->PnlStep5->LvwFileShow;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        rows.append(QDir(QDir::fromNativeSeparators(view.topLevelItem(i)->text(1)))
                        .filePath(view.topLevelItem(i)->text(0)));
    }
    result.insert(QStringLiteral("lockedRows"), jsonOf(rows));
    result.insert(QStringLiteral("template"),
                  window->templates().checkedTemplatePath(false, ui));

    window->close();
    window.reset();
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

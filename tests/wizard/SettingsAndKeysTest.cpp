// The user's own settings folder, and the keyboard: Tab order, the focus of the
// dialogs, Delete in the lists and the keys of the Project menu.
#include "WizardFixture.h"

#include "lists/FileList.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "store/TemplateIni.h"
#include "wizard/FilesStep.h"
#include "wizard/MorePasswordsPanel.h"
#include "wizard/OptionsStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/AddFolderDialog.h"
#include "wizard/UserPasswordDialog.h"
#include "wizard/UserListPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace selvane::testing {
namespace {

using SettingsLocationTest = WizardFixture;

// Gives read permission to everyone; a folder also keeps execute so its files stay reachable.
// Write permission for owner and user is added back only when readOnly is false.
void setReadOnly(const QString& path, bool readOnly) {
    const QFile::Permissions read = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup |
                                    QFile::ReadOther;
    const QFile::Permissions folder = read | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup |
                                      QFile::ExeOther;
    const bool isFolder = QFileInfo(path).isDir();
    QFile::Permissions permissions = isFolder ? folder : read;
    if (!readOnly) permissions |= QFile::WriteOwner | QFile::WriteUser;
    // The result is not checked; run as root the permissions do not bind anyway.
    QFile::setPermissions(path, permissions);
}

TEST_F(SettingsLocationTest, DefaultsAndTemplatesAreTheUsersWithTheInstallationsAsTheStart) {
    const QByteArray shippedDefaults = "[SELVANE]\r\nEdtAlert=shipped alert\r\n\r\n";
    const QByteArray shippedTemplates =
        "[Single0]\r\nName=Shipped\r\nFile=" + singleTemplate.toLocal8Bit() + "\r\n\r\n";
    // Both shipped files sit in the installation folder, which is made read-only along with them.
    const QString installDefaults = install.write(QStringLiteral("default.ini"), shippedDefaults);
    const QString installTemplates = install.write(QStringLiteral("template.ini"), shippedTemplates);
    // Installed read-only, as under /usr (the permissions bind where the test
    // is not run by root; the files are compared in any case).
    for (const QString& path : {installDefaults, installTemplates, install.path()}) {
        setReadOnly(path, true);
    }

    // No settings of the user yet: the installation's copies are the start.
    MainWindow& w = open();
    // With no user copy yet, the options and the single template list come from the installation's
    // files.
    EXPECT_EQ(w.options().lock().EdtAlert, QByteArray("shipped alert"));
    ASSERT_EQ(w.templates().single().count(), 1);
    EXPECT_EQ(w.templates().single().entries()[0].name, QStringLiteral("Shipped"));

    typeInto(w.PnlStep3->EdtAlert, QStringLiteral("my own alert"));
    w.MISaveDefault->trigger();
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("Current options have been saved as default.")});
    ASSERT_TRUE(w.templates().single().addTemplate(QStringLiteral("Mine"), multiTemplate, ui));
    // Cleared so close() does not ask the save question.
    w.project().setModified(false);
    ASSERT_TRUE(w.close());
    window.reset();

    // Written to the user's folder only.
    EXPECT_EQ(TempDir::read(installDefaults), shippedDefaults);
    EXPECT_EQ(TempDir::read(installTemplates), shippedTemplates);
    EXPECT_EQ(QDir(install.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("default.ini"), QStringLiteral("template.ini")}));
    EXPECT_TRUE(QFile::exists(userConfigFile("default.ini")));
    EXPECT_TRUE(QFile::exists(userConfigFile("template.ini")));

    // The next start reads them back from there.
    MainWindow& again = open();
    // The second start reads the user's copies: his alert, and his added template as the second
    // entry.
    EXPECT_EQ(again.options().lock().EdtAlert, QByteArray("my own alert"));
    ASSERT_EQ(again.templates().single().count(), 2);
    EXPECT_EQ(again.templates().single().entries()[1].name, QStringLiteral("Mine"));
    ui.said.messages.clear();
    // Load Default also reads the user's default.ini, not the shipped one.
    again.MILoadDefault->trigger();
    EXPECT_EQ(again.options().lock().EdtAlert, QByteArray("my own alert"));

    // Write permission is given back to the folder and to both files.
    for (const QString& path : {install.path(), installDefaults, installTemplates}) {
        setReadOnly(path, false);
    }
}

TEST_F(SettingsLocationTest, EveryFailedSaveIsSaid) {
    // The user's folder cannot be made: a file stands where its parent should be.
    const QString blocker = work.write(QStringLiteral("blocker"), "not a folder");
    // The environment is built by hand so the user's settings folder can lie under a plain file,
    // where it can never be created.
    WizardEnvironment environment;
    environment.installFolder = InstallFolder(install.path());
    environment.ui = &ui;
    environment.userConfig = UserConfig(blocker + QStringLiteral("/config"));
    window = std::make_unique<MainWindow>(environment);

    window->MISaveDefault->trigger();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    // The error text names the path that blocked it, and the full text is printed when this fails.
    EXPECT_TRUE(ui.said.messages[0].text.contains(blocker)) << ui.said.messages[0].text.toStdString();

    // Closing keeps the template lists: that it could not is said too.
    ui.said.messages.clear();
    // Close still succeeds; the failed write of the template lists is only reported.
    EXPECT_TRUE(window->close());
    ASSERT_FALSE(ui.said.messages.isEmpty());
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
}

class KeyboardTest : public WizardFixture {
protected:
    // Keyboard focus and Tab only work on an active window, so the tests that press keys wait for
    // activation first.
    MainWindow& openActive() {
        MainWindow& w = open();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    // The widgets Tab visits from the given one, in order, once each.
    static QList<QWidget*> tabWalk(QWidget* from, int presses) {
        from->setFocus(Qt::TabFocusReason);
        QList<QWidget*> visited{QApplication::focusWidget()};
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == visited.constFirst()) break;
            if (!visited.contains(now)) visited.append(now);
        }
        return visited;
    }

    // The expected widgets are visited in this order (others may come between).
    static void expectInOrder(const QList<QWidget*>& visited, const QList<QWidget*>& expected) {
        // Each expected widget must sit after the one before it. One that is missing gives -1 and
        // fails. last only advances on success, so one misplaced widget does not fail all the ones
        // after it.
        qsizetype last = -1;
        for (QWidget* widget : expected) {
            const qsizetype at = visited.indexOf(widget);
            EXPECT_GT(at, last) << widget->objectName().toStdString();
            if (at > last) last = at;
        }
    }
};

TEST_F(KeyboardTest, TabFollowsTheLayoutOfStepOne) {
    MainWindow& w = openActive();
    w.ShowStep(1);
    FilesStep& s = *w.PnlStep1;
    // 40 presses are more than the step has widgets, so the walk ends by coming back to
    // TbnAddFile.
    const QList<QWidget*> visited = tabWalk(s.TbnAddFile, 40);
    expectInOrder(visited, {s.TbnAddFile, s.TbnAddFolder, s.TbnDelFile, s.TbnDelAll,
                            s.TbnSaveFileList, s.TbnLoadFileList, s.LvwFileList, s.RdoProtect,
                            s.ChkBackupFile, w.BtnHelp, w.BtnBack, w.BtnNext, w.BtnExit});
}

TEST_F(KeyboardTest, TabFollowsTheLayoutOfStepTwoInBothModes) {
    MainWindow& w = openActive();
    w.ShowStep(2);
    PasswordStep& s = *w.PnlStep2;
    auto* users = w.findChild<UserListPanel*>();
    auto* more = w.findChild<MorePasswordsPanel*>();
    ASSERT_TRUE(users && more);

    // Multi-user mode, as the wizard starts.
    ASSERT_TRUE(s.RdoUserPassword->isChecked());
    // In user mode Tab passes through the user list panel's buttons and list before the wizard's
    // own buttons.
    expectInOrder(tabWalk(s.RdoUserPassword, 40),
                  {s.RdoUserPassword, users->TbnAddUser, users->TbnRandomUser, users->TbnEditUser,
                   users->TbnDelUser, users->TbnDelAllUser, users->TbnFindUser, users->TbnSaveUser,
                   users->TbnLoadUser, users->LvwUserList, w.BtnHelp, w.BtnBack, w.BtnNext,
                   w.BtnExit});

    // Single mode with extra passwords switched on makes the more-passwords panel's list and
    // buttons reachable by Tab.
    s.RdoSinglePassword->click();
    more->ChkAddMorePasswords->click();
    expectInOrder(tabWalk(s.RdoSinglePassword, 40),
                  {s.RdoSinglePassword, s.EditPassword, s.BtnRandom, s.ChkNotShowPassword,
                   more->ChkAddMorePasswords, more->LvwMorePasswords, more->BtnAddMore,
                   more->BtnDelMore, more->BtnExportMore, more->BtnImportMore, more->BtnClearMore,
                   w.BtnHelp, w.BtnBack, w.BtnNext, w.BtnExit});
}

TEST_F(KeyboardTest, DialogsOpenWithTheFocusInTheirFirstField) {
    MainWindow& w = open();
    AddFolderDialog& addFolder = *w.AddFolder;
    addFolder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&addFolder));
    // The folder box is editable, so focus may sit in its line edit rather than the combo itself.
    EXPECT_TRUE(addFolder.focusWidget() == addFolder.CmbFolder ||
                addFolder.focusWidget() == addFolder.CmbFolder->lineEdit());

    // Typed text goes into the field, and Enter adds that folder.
    const QString folder = work.filePath(QStringLiteral("typed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QTest::keyClicks(addFolder.focusWidget(), folder);
    // Return accepts the dialog, which closes with the typed folder as its result.
    QTest::keyClick(addFolder.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(addFolder.result(), int(QDialog::Accepted));
    EXPECT_EQ(addFolder.folder(), folder);
    EXPECT_FALSE(addFolder.isVisible());

    // "Edit User" starts in the user field, wherever the focus was left.
    UserPasswordDialog& user = *w.findChild<UserListPanel*>()->FormUserPassword;
    user.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&user));
    // Focus is moved away before hiding, so the check after showing again proves the dialog resets
    // it to the user field.
    user.EdtEmail->setFocus();
    user.hide();
    user.show();
    EXPECT_EQ(user.focusWidget(), user.EdtUser);
    user.hide();
}

TEST_F(KeyboardTest, DeleteRemovesTheSelectedRowsOfBothLists) {
    MainWindow& w = openActive();
    w.ShowStep(1);
    w.fileList().addAll({QStringLiteral("/site/a.html"), QStringLiteral("/site/b.html")});
    // Cleared so the check after Delete shows the key marked the project changed.
    w.project().setModified(false);
    QTreeView* files = w.PnlStep1->LvwFileList;
    files->setFocus();
    files->setCurrentIndex(w.fileList().index(0, 0));
    QTest::keyClick(files, Qt::Key_Delete);
    EXPECT_EQ(w.fileList().paths(), QStringList{QStringLiteral("/site/b.html")});
    EXPECT_TRUE(w.project().isModified());

    w.ShowStep(2);
    auto* users = w.findChild<UserListPanel*>();
    w.userList().InsertUser(TUserList{"ann", "pw1", {}, {}, {}});
    w.userList().InsertUser(TUserList{"bob", "pw2", {}, {}, {}});
    QTableView* list = users->LvwUserList;
    list->setFocus();
    // Row 1 is bob, so only ann should remain.
    list->selectRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(w.userList().count(), 1);
    EXPECT_EQ(w.userList().at(0).User, QByteArray("ann"));

    // With nothing selected, Delete says what the menu item says.
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(ui.messageTexts().constLast(), QStringLiteral("You should select a user first!"));
    EXPECT_EQ(w.userList().count(), 1);
}

TEST_F(KeyboardTest, TheProjectMenuAnswersTheDesktopsKeys) {
    MainWindow& w = openActive();
    // The four Project items use the platform's standard key sequences, not fixed key names.
    EXPECT_EQ(w.MINewProject->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(w.MILoadProject->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(w.MISaveProject->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(w.MISaveProjectAs->shortcut(), QKeySequence(QKeySequence::SaveAs));

    // Ctrl+S on an untitled project asks for a name.
    const QString path = work.filePath(QStringLiteral("keys.prj"));
    ui.saveFileNames = {path};
    // Save on an untitled project opens the save dialog, which takes the queued path and writes
    // the file.
    QTest::keySequence(&w, QKeySequence(QKeySequence::Save));
    EXPECT_TRUE(QFile::exists(path));
}

}  // namespace
}  // namespace selvane::testing

/*
 * Tests the user list panel of the password step. It covers adding, editing and deleting users
 * through buttons, menu items and the user dialog, the rules for duplicate names, and saving and
 * loading the list as CSV. The fixture opens the window on step 2 in multi-user mode, finds the
 * panel and clears the modified flag, so each test sees only its own changes. Dialog answers are
 * queued as scripts on `ui` before the click that opens the dialog. Each script types into the
 * form, records the title and whether OK was enabled, then returns Accepted or Rejected.
 */
#include "WizardFixture.h"

#include "lists/FileList.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/UserPasswordDialog.h"
#include "wizard/UserListPanel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace selvane::testing {
namespace {

class UserListPanelTest : public WizardFixture {
protected:
    UserListPanel& openMultiUser() {
        MainWindow& w = open();
        w.ShowStep(2);
        w.PnlStep2->RdoUserPassword->click();
        panel = w.findChild<UserListPanel*>();
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        // Cleared because the radio click itself marks the project, as the shell tests show.
        w.project().setModified(false);
        return *panel;
    }

    // Queues the user dialog: the texts typed, then OK (when enabled) or Cancel.
    void answerUserDialog(const QString& user, const QString& password, bool ok = true,
                          const QString& email = {}, const QString& notes = {}) {
        ui.dialogScripts.append([=, this](QDialog& dialog) {
            auto& form = dynamic_cast<UserPasswordDialog&>(dialog);
            typeInto(form.EdtUser, user);
            typeInto(form.EdtPassword, password);
            typeInto(form.EdtEmail, email);
            form.MemoNotes->setPlainText(notes);
            shownTitles.append(form.windowTitle());
            okEnabled.append(form.BtnOk->isEnabled());
            // A disabled OK counts as Cancel, since it could not be pressed.
            if (!ok || !form.BtnOk->isEnabled()) return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        });
    }

    QStringList names() const {
        QStringList result;
        for (const TUserList& user : window->userList().users()) {
            // Each user reads as name/password, so the lists compare both fields at once.
            result.append(QString::fromLatin1(user.User + '/' + user.Password));
        }
        return result;
    }

    QString lastMessage() const {
        return ui.said.messages.isEmpty() ? QString() : ui.said.messages.constLast().text;
    }

    // Selects one row as a click on it does.
    void selectRow(int row) const {
        // ClearAndSelect drops any earlier selection, and Rows takes the whole row, so selectedRow
        // reports just this one.
        panel->LvwUserList->selectionModel()->setCurrentIndex(
            window->userList().index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    UserListPanel* panel = nullptr;
    QStringList shownTitles;
    QList<bool> okEnabled;
};

const QString kDuplicateAnn =
    QStringLiteral("The User \"ann\" with same password has existed!");

TEST_F(UserListPanelTest, AddRefusesTheSameUserWithTheSamePasswordOnly) {
    UserListPanel& p = openMultiUser();
    EXPECT_EQ(p.TbnAddUser->text(), QStringLiteral("Add user"));

    // The name padded with spaces is stored trimmed, the new row becomes selected, and the dialog
    // is titled Add User.
    answerUserDialog(QStringLiteral("  ann "), QStringLiteral("secret"));
    p.TbnAddUser->click();
    EXPECT_EQ(names(), QStringList{QStringLiteral("ann/secret")});
    EXPECT_TRUE(window->project().isModified());
    EXPECT_EQ(p.selectedRow(), 0);
    EXPECT_EQ(shownTitles, QStringList{QStringLiteral("Add User")});

    // Same name and password: refused, but OK still counts as a change.
    window->project().setModified(false);
    // The password's leading space is trimmed as well, so this pair matches the stored one.
    answerUserDialog(QStringLiteral("ann"), QStringLiteral(" secret"));
    p.MIAdduser->trigger();
    EXPECT_EQ(lastMessage(), kDuplicateAnn);
    EXPECT_EQ(ui.said.messages.constLast().icon, MessageIcon::Error);
    EXPECT_EQ(window->userList().count(), 1);
    EXPECT_TRUE(window->project().isModified());

    // The same name with another password is refused too, naming the row that
    // has it; another letter case is a different user.
    answerUserDialog(QStringLiteral("ann"), QStringLiteral("other"));
    p.TbnAddUser->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("The user name \"ann\" is on row 1 of the user list already: "
                                            "each user needs a name of its own."));
    answerUserDialog(QStringLiteral("Ann"), QStringLiteral("secret"));
    p.TbnAddUser->click();
    EXPECT_EQ(window->userList().count(), 2);
    EXPECT_EQ(ui.said.messages.size(), 2);
    EXPECT_TRUE(names().contains(QStringLiteral("Ann/secret")));
    EXPECT_FALSE(names().contains(QStringLiteral("ann/other")));

    // Renaming Ann into ann is refused the same way.
    selectRow(window->userList().findUser("Ann"));
    answerUserDialog(QStringLiteral("ann"), QStringLiteral("third"));
    p.TbnEditUser->click();
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("The user name \"ann\" is on row ")));
    EXPECT_TRUE(names().contains(QStringLiteral("Ann/secret")));

    // A list that has a name twice anyway (a CSV file, an old project) is
    // refused at Lock, naming both rows, before any page is touched.
    const QString page = work.write(QStringLiteral("site/index.html"), "<html><body>Hi</body></html>");
    window->fileList().add(page);
    // setUsers replaces the whole list without the panel's checks, so a repeated name can reach
    // the Lock step.
    window->userList().setUsers({{"bob", "b1", {}, {}, {}}, {"ann", "a1", {}, {}, {}}, {"ann", "a2", {}, {}, {}}});
    window->ShowStep(5);
    window->PnlStep5->BtnCreate->click();
    // The refusal comes before any job starts: no job is running and the page's bytes are
    // unchanged.
    EXPECT_FALSE(window->jobRunning());
    EXPECT_EQ(lastMessage(), QStringLiteral("The user name \"ann\" is on rows 1 and 2 of the user list: each "
                                            "user needs a name of its own. Nothing was locked."));
    EXPECT_EQ(TempDir::read(page), QByteArray("<html><body>Hi</body></html>"));

}

// When user names ignore letter case, "bob" and "Bob" are one name: the panel
// refuses the second, keeps what was typed for another try, and a CSV file
// that brings one is refused whole, naming both.
TEST_F(UserListPanelTest, NamesThatFoldAlikeAreOneNameWhenCaseIsIgnored) {
    UserListPanel& p = openMultiUser();
    // With UserCase set, names compare without letter case, as the messages below state.
    window->options().adjust([](OptionSettings& o) { o.lock.UserCase = true; });
    answerUserDialog(QStringLiteral("bob"), QStringLiteral("first"));
    p.TbnAddUser->click();
    ASSERT_EQ(names(), QStringList{QStringLiteral("bob/first")});

    QStringList shownAgain;
    answerUserDialog(QStringLiteral("Bob"), QStringLiteral("second"), true, QStringLiteral("bob@example.org"));
    // A second script answers the dialog shown again after the refusal. It records the kept
    // fields, then renames to Bobby, which is accepted.
    ui.dialogScripts.append([&shownAgain](QDialog& dialog) {
        auto& form = dynamic_cast<UserPasswordDialog&>(dialog);
        shownAgain = {form.EdtUser->text(), form.EdtPassword->text(), form.EdtEmail->text()};
        typeInto(form.EdtUser, QStringLiteral("Bobby"));
        return int(QDialog::Accepted);
    });
    p.TbnAddUser->click();
    EXPECT_TRUE(ui.messageTexts().contains(
        QStringLiteral("The user name \"Bob\" is on row 1 of the user list already (as \"bob\", the same name "
                       "when letter case is ignored): each user needs a name of its own.")))
        << lastMessage().toStdString();
    EXPECT_EQ(shownAgain, (QStringList{QStringLiteral("Bob"), QStringLiteral("second"),
                                       QStringLiteral("bob@example.org")}));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("bob/first"), QStringLiteral("Bobby/second")}));

    // A file whose user folds to a name of the list adds nobody.
    const QString csv = work.write(QStringLiteral("more.csv"), "\"ann\",\"a1\"\r\n\"BOB\",\"b3\"\r\n");
    ui.openFileNames = {csv};
    p.TbnLoadUser->click();
    EXPECT_EQ(lastMessage(), csv + QStringLiteral(": user 2 of the file, \"BOB\", is on row 1 of the user list "
                                                  "already (as \"bob\", the same name when letter case is "
                                                  "ignored): each user needs a name of its own. No user of the "
                                                  "file was added."));
    EXPECT_EQ(window->userList().count(), 2);

    // With letter case respected, they are two users.
    window->options().adjust([](OptionSettings& o) { o.lock.UserCase = false; });
    ui.openFileNames = {csv};
    p.TbnLoadUser->click();
    EXPECT_EQ(window->userList().count(), 4);
}

TEST_F(UserListPanelTest, CancelAddsNothingAndIsNoChange) {
    UserListPanel& p = openMultiUser();
    answerUserDialog(QStringLiteral("bob"), QStringLiteral("pw"), false);
    p.TbnAddUser->click();
    EXPECT_EQ(window->userList().count(), 0);
    EXPECT_FALSE(window->project().isModified());
}

TEST_F(UserListPanelTest, OkStaysDisabledWhileUserOrPasswordIsBlank) {
    UserListPanel& p = openMultiUser();
    UserPasswordDialog& form = *p.FormUserPassword;
    struct Case {
        const char* user;
        const char* password;
        bool ok;
    };
    // Blank means empty or spaces only, in either field; only the last case has text in both,
    // padding allowed, and enables OK.
    const Case cases[] = {{"", "", false},      {"ann", "", false},  {"", "pw", false},
                          {"   ", "pw", false}, {"ann", "  ", false}, {" ann ", " pw ", true}};
    for (const Case& c : cases) {
        // setUser with an empty record resets the form between cases.
        form.setUser(TUserList{});
        typeInto(form.EdtUser, QString::fromLatin1(c.user));
        typeInto(form.EdtPassword, QString::fromLatin1(c.password));
        EXPECT_EQ(form.BtnOk->isEnabled(), c.ok) << c.user << '|' << c.password;
    }

    // The random password fills the password with six to nine letters and digits.
    typeInto(form.EdtPassword, QString());
    form.BtnGeneratePassword->click();
    EXPECT_TRUE(form.EdtPassword->text().contains(QRegularExpression(QStringLiteral("^[0-9A-Za-z]{6,9}$"))))
        << form.EdtPassword->text().toStdString();
    EXPECT_TRUE(form.BtnOk->isEnabled());

    // The e-mail button hands a mailto address to the desktop.
    typeInto(form.EdtEmail, QStringLiteral("  ann@example.com "));
    form.BtnEmail->click();
    ASSERT_EQ(ui.openedUrls.size(), 1);
    EXPECT_EQ(ui.openedUrls.constFirst().toString(), QStringLiteral("mailto:ann@example.com"));
}

TEST_F(UserListPanelTest, EditNeedsASelectionAndDoubleClickIsNoChange) {
    UserListPanel& p = openMultiUser();
    UserList& users = window->userList();
    users.InsertUser({"ann", "a1", {}, {}, {}});
    users.InsertUser({"bob", "b1", {}, {}, {}});
    users.InsertUser({"zed", "z1", {}, {}, {}});

    // With no row selected, Edit and Delete each warn once and change nothing.
    p.TbnEditUser->click();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(ui.said.messages[0].text, QStringLiteral("You should select a user first!"));
    p.TbnDelUser->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("You should select a user first!"));
    EXPECT_EQ(users.count(), 3);

    // A double-click without a selection does nothing at all.
    p.LvwUserListDblClick();
    EXPECT_TRUE(ui.dialogsShown.isEmpty());
    EXPECT_EQ(ui.said.messages.size(), 2);
    EXPECT_FALSE(window->project().isModified());

    // Double-click on zed renames it in place: no change of the project.
    answerUserDialog(QStringLiteral("adam"), QStringLiteral("z1"));
    selectRow(2);
    // The signal comes from the view, with the row selected first, as a real double-click would
    // do.
    Q_EMIT p.LvwUserList->doubleClicked(users.index(2, 1));
    EXPECT_EQ(shownTitles, QStringList{QStringLiteral("Edit User")});
    EXPECT_EQ(names(), (QStringList{QStringLiteral("ann/a1"), QStringLiteral("bob/b1"),
                                    QStringLiteral("adam/z1")}));
    // A rename by double-click leaves the modified flag off, while the same kind of edit through
    // the button below sets it.
    EXPECT_FALSE(window->project().isModified());

    // Editing bob into ann/a1 is refused; bob stays as he was.
    selectRow(1);
    answerUserDialog(QStringLiteral("ann"), QStringLiteral("a1"));
    p.MIEdituser->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("The User \"ann\" with same password has existed!"));
    EXPECT_EQ(users.at(1).User, QByteArray("bob"));
    EXPECT_FALSE(window->project().isModified());

    // A real edit through the button is a change, notes kept with CR LF.
    selectRow(1);
    answerUserDialog(QStringLiteral("bob"), QStringLiteral("b2"), true, QStringLiteral("b@x.org"),
                     QStringLiteral("one\ntwo"));
    p.TbnEditUser->click();
    // The plain text edit's line break is stored as CR LF in Notes.
    EXPECT_EQ(users.at(1), (TUserList{"bob", "b2", "b@x.org", {}, "one\r\ntwo"}));
    EXPECT_TRUE(window->project().isModified());
}

TEST_F(UserListPanelTest, DeleteDeleteAllAndThePopUpMenu) {
    UserListPanel& p = openMultiUser();
    UserList& users = window->userList();
    users.InsertUser({"ann", "a1", {}, {}, {}});
    users.InsertUser({"bob", "b1", {}, {}, {}});

    // preparePopupMenu enables Edit and Remove only while a row is selected.
    p.preparePopupMenu();
    EXPECT_FALSE(p.MIEdituser->isEnabled());
    EXPECT_FALSE(p.MIRemoveuser->isEnabled());
    QStringList items;
    for (const QAction* action : p.PopupMenuUser->actions()) {
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("Edit user"), QStringLiteral("Remove user"),
                                  QStringLiteral("-"), QStringLiteral("Add user"),
                                  QStringLiteral("Create random user/password series"),
                                  QStringLiteral("Remove all users"), QStringLiteral("-"),
                                  QStringLiteral("Save user/password list"),
                                  QStringLiteral("Load user/password list"), QStringLiteral("-"),
                                  QStringLiteral("Cancel")}));

    selectRow(0);
    p.preparePopupMenu();
    EXPECT_TRUE(p.MIEdituser->isEnabled());
    EXPECT_TRUE(p.MIRemoveuser->isEnabled());
    p.MIRemoveuser->trigger();
    EXPECT_EQ(names(), QStringList{QStringLiteral("bob/b1")});
    EXPECT_TRUE(window->project().isModified());

    // Only Yes deletes all.
    window->project().setModified(false);
    // No and Cancel both keep the one user and leave the modified flag off.
    for (const Reply reply : {Reply::No, Reply::Cancel}) {
        ui.said.replies = {reply};
        p.TbnDelAllUser->click();
        EXPECT_EQ(users.count(), 1);
    }
    EXPECT_EQ(lastMessage(), QStringLiteral("Do you really want to delete all users?"));
    EXPECT_EQ(ui.said.messages.constLast().buttons, MessageButtons::YesNoCancel);
    EXPECT_FALSE(window->project().isModified());
    ui.said.replies = {Reply::Yes};
    p.TbnDelAllUser->click();
    EXPECT_EQ(users.count(), 0);
    // The view's model is empty too, so the table shows no rows.
    EXPECT_EQ(p.LvwUserList->model()->rowCount(), 0);
    EXPECT_TRUE(window->project().isModified());
}

TEST_F(UserListPanelTest, SaveAndLoadUsersAsCsv) {
    UserListPanel& p = openMultiUser();
    UserList& users = window->userList();
    users.InsertUser({"ann", "a1", {}, {}, "line1\r\nline2"});
    users.InsertUser({"bob", "b1", {}, {}, {}});

    const QString path = work.filePath(QStringLiteral("users.csv"));
    ui.saveFileNames = {path};
    p.TbnSaveUser->click();
    EXPECT_EQ(ui.fileFilters.constLast(), QStringLiteral("User list files (*.csv)"));
    // Fields are quoted and empty trailing fields are dropped, so the second row has two. The
    // notes' CR LF is written as the escapes \r\n inside the quotes, and rows end with a real CR
    // LF.
    EXPECT_EQ(TempDir::read(path),
              QByteArray("\"ann\",\"a1\",\"\",\"\",\"line1\\r\\nline2\"\r\n\"bob\",\"b1\"\r\n"));
    // Saving is not a change of the project.
    EXPECT_FALSE(window->project().isModified());

    // Loading adds to the users present (none of the same name); notes come
    // back with their line break.
    users.setUsers({{"cy", "c1", {}, {}, {}}});
    ui.openFileNames = {path};
    p.MILoaduserpasswordlist->trigger();
    EXPECT_EQ(users.count(), 3);
    EXPECT_EQ(users.at(0).Notes, QByteArray("line1\r\nline2"));
    EXPECT_EQ(p.LvwUserList->model()->rowCount(), 3);
    EXPECT_TRUE(window->project().isModified());
    EXPECT_TRUE(ui.said.messages.isEmpty());

    // Loaded again, its names are taken: nothing of it is added.
    ui.openFileNames = {path};
    p.MILoaduserpasswordlist->trigger();
    EXPECT_EQ(users.count(), 3);
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_TRUE(ui.said.messages[0].text.endsWith(QStringLiteral("No user of the file was added.")));
    ui.said.messages.clear();

    // A save that cannot be written says so, and a cancelled load is no change.
    ui.saveFileNames = {work.filePath(QStringLiteral("no/such/folder/users.csv"))};
    p.TbnSaveUser->click();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    window->project().setModified(false);
    p.TbnLoadUser->click();
    EXPECT_FALSE(window->project().isModified());
    EXPECT_EQ(users.count(), 3);
}

}  // namespace
}  // namespace selvane::testing

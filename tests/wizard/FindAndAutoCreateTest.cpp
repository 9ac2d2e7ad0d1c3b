/*
 * Tests the find window and the auto-create dialog of the user-list panel, in a main window
 * switched to multi-user mode. openMultiUser opens the window, goes to step 2, picks user and
 * password, and clears the project's modified flag, so later checks can tell whether something
 * marked it. findNext tells a miss from a hit by whether a new message was recorded. The tests
 * walk the search down and up with wrapping, case and field choices. They also check that
 * auto-create numbers a template, stores its settings, and keeps its controls' enabling and
 * ranges.
 */
#include "WizardFixture.h"

#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "wizard/PasswordStep.h"
#include "wizard/AutoCreateDialog.h"
#include "wizard/FindUserDialog.h"
#include "wizard/UserListPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace selvane::testing {
namespace {

class FindAndAutoCreateTest : public WizardFixture {
protected:
    UserListPanel& openMultiUser() {
        MainWindow& w = open();
        w.ShowStep(2);
        w.PnlStep2->RdoUserPassword->click();
        panel = w.findChild<UserListPanel*>();
        EXPECT_NE(panel, nullptr);
        w.project().setModified(false);
        return *panel;
    }

    QStringList userNames() const {
        QStringList result;
        for (const TUserList& user : window->userList().users()) {
            result.append(QString::fromLatin1(user.User));
        }
        return result;
    }

    // Presses "Find next" and returns the selected row, or -1 after the
    // "not found" message.
    int findNext(FindUserDialog& find) {
        // The message count before the click, so that only a message caused by this click counts
        // as a miss.
        const qsizetype said = ui.said.messages.size();
        find.BtnFindNext->click();
        if (ui.said.messages.size() > said) {
            EXPECT_EQ(ui.said.messages.constLast().text, QStringLiteral("Search string not found"));
            return -1;
        }
        return panel->selectedRow();
    }

    UserListPanel* panel = nullptr;
};

TEST_F(FindAndAutoCreateTest, FindWalksDownAndUpAndWrapsAfterAMiss) {
    UserListPanel& p = openMultiUser();
    UserList& users = window->userList();
    users.InsertUser({"ann", "secret", "ann@x.org", {}, {}});
    users.InsertUser({"bob", "pw", {}, "Bob Jones", {}});
    // carl's password holds "abc" in lower case, which only a case-insensitive search matches.
    users.InsertUser({"carl", "xabcx", {}, {}, {}});
    users.InsertUser({"dora", "pw2", {}, {}, "likes ABC"});
    users.InsertUser({"eve", "pw3", {}, {}, {}});

    p.TbnFindUser->click();
    FindUserDialog& find = *p.FormFindUser;
    ASSERT_TRUE(find.isVisible());
    EXPECT_FALSE(find.isModal());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(find.BtnFindNext->isEnabled());
    typeInto(find.EditTextToFind, QStringLiteral("   "));
    EXPECT_FALSE(find.BtnFindNext->isEnabled());

    // Down from no selection: the first row first; after the last hit a miss,
    // then the first hit again.
    typeInto(find.EditTextToFind, QStringLiteral("ABC"));
    EXPECT_TRUE(find.BtnFindNext->isEnabled());
    // Case-insensitive "ABC" hits carl's password at row 2 and dora's notes at row 3. The third
    // press misses, and the fourth wraps back to row 2.
    EXPECT_EQ(findNext(find), 2);
    EXPECT_EQ(findNext(find), 3);
    EXPECT_EQ(findNext(find), -1);
    EXPECT_EQ(findNext(find), 2);

    // Case respected: only dora's notes hold ABC.
    find.ChkCaseSensitive->setChecked(true);
    // With case respected, carl's lower-case "abc" no longer matches, so dora's row 3 is the hit.
    EXPECT_EQ(findNext(find), 3);
    find.ChkCaseSensitive->setChecked(false);

    // Up from the selected row, wrapping to the last row after a miss.
    find.RdoUp->setChecked(true);
    // Going up from the selected row 3: dora's "pw2" is found first, then bob's "pw" at row 1. ann
    // has no "pw", so the next press misses, and the one after wraps to eve at row 4.
    p.LvwUserList->selectionModel()->setCurrentIndex(
        users.index(3, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    p.TbnFindUser->click();
    typeInto(find.EditTextToFind, QStringLiteral("pw"));
    EXPECT_EQ(findNext(find), 3);
    EXPECT_EQ(findNext(find), 1);
    EXPECT_EQ(findNext(find), -1);
    EXPECT_EQ(findNext(find), 4);
    find.RdoDown->setChecked(true);

    // All fields are joined without a separator; one field looks at that field.
    typeInto(find.EditTextToFind, QStringLiteral("nsec"));
    // "nsec" spans ann's name and password joined as "annsecret", so a search of all fields finds
    // row 0. Searching the field at index 1 alone misses.
    p.LvwUserList->clearSelection();
    p.TbnFindUser->click();
    EXPECT_EQ(findNext(find), 0);
    find.CmbFieldToFind->setCurrentIndex(1);
    EXPECT_EQ(findNext(find), -1);
    typeInto(find.EditTextToFind, QStringLiteral("jones"));
    find.CmbFieldToFind->setCurrentIndex(4);
    // Field 4 finds bob's "Bob Jones" even though the search text is in lower case.
    EXPECT_EQ(findNext(find), 1);

    // The main window stays usable beside it; Cancel only hides the window.
    users.clear();
    // With the list emptied, the search misses going down and going up.
    EXPECT_EQ(findNext(find), -1);
    find.RdoUp->setChecked(true);
    EXPECT_EQ(findNext(find), -1);
    find.BtnCancel->click();
    EXPECT_FALSE(find.isVisible());
    // The search text survives Cancel, since the window is only hidden.
    EXPECT_EQ(find.EditTextToFind->text(), QStringLiteral("jones"));
}

TEST_F(FindAndAutoCreateTest, AutoCreateNumbersTheTemplateOnceAndStoresItsSettings) {
    UserListPanel& p = openMultiUser();
    // Queues a script that fills the auto-create dialog with a template and a count, and then
    // accepts it.
    auto answer = [this](const QString& userTemplate, int count) {
        ui.dialogScripts.append([=](QDialog& dialog) {
            auto& form = dynamic_cast<AutoCreateDialog&>(dialog);
            form.EditUserTemplate->setText(userTemplate);
            form.EdtCount->setValue(count);
            return int(QDialog::Accepted);
        });
    };

    // The template " Member " is trimmed and gets a trailing $, so five users are numbered Member0
    // to Member4 and the template is stored as "Member$".
    answer(QStringLiteral(" Member "), 5);
    p.TbnRandomUser->click();
    EXPECT_EQ(userNames(), (QStringList{QStringLiteral("Member0"), QStringLiteral("Member1"),
                                        QStringLiteral("Member2"), QStringLiteral("Member3"),
                                        QStringLiteral("Member4")}));
    for (const TUserList& user : window->userList().users()) {
        // Each generated password is exactly six letters or digits.
        EXPECT_TRUE(QString::fromLatin1(user.Password)
                        .contains(QRegularExpression(QStringLiteral("^[0-9A-Za-z]{6}$"))));
    }
    EXPECT_EQ(window->options().options().autoCreate.UserTemplate, QByteArray("Member$"));
    EXPECT_EQ(window->options().options().autoCreate.RandomUserCount, 5);
    // Creating users this way does not mark the project modified, since the flag was cleared in
    // openMultiUser.
    EXPECT_FALSE(window->project().isModified());

    // The same template again adds nobody; the dialog comes back as stored.
    ui.dialogScripts.append([](QDialog& dialog) {
        // This script only checks that the dialog reopens with the stored template, and accepts it
        // unchanged.
        auto& form = dynamic_cast<AutoCreateDialog&>(dialog);
        EXPECT_EQ(form.EditUserTemplate->text(), QStringLiteral("Member$"));
        return int(QDialog::Accepted);
    });
    // The menu action runs the same creation. The names Member0 to Member4 already exist, so no
    // user is added.
    p.MICreaterandomuserpasswordlist->trigger();
    EXPECT_EQ(window->userList().count(), 5);

    // Cancel stores nothing.
    ui.dialogScripts.append([](QDialog& dialog) {
        dynamic_cast<AutoCreateDialog&>(dialog).EditUserTemplate->setText(QStringLiteral("X$"));
        return int(QDialog::Rejected);
    });
    // A rejected dialog keeps the stored template, even though its text was changed to "X$".
    p.TbnRandomUser->click();
    EXPECT_EQ(window->options().options().autoCreate.UserTemplate, QByteArray("Member$"));
    EXPECT_EQ(window->userList().count(), 5);
}

TEST_F(FindAndAutoCreateTest, AutoCreateDialogEnablingRules) {
    openMultiUser();
    AutoCreateDialog& form = *panel->FormAutoCreate;
    // Default settings select the template path, so only the template field and not the
    // random-name controls is enabled.
    form.loadFrom(AutoCreateSettings{});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Create Random User/Password Series"));
    EXPECT_TRUE(form.RdoUserList->isChecked());
    EXPECT_TRUE(form.EditUserTemplate->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(form.EdtUserLength),
                       static_cast<QWidget*>(form.RdoUserChars),
                       static_cast<QWidget*>(form.RdoUserCase)}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_EQ(form.EdtCount->minimum(), 1);
    EXPECT_EQ(form.EdtCount->maximum(), 4096);
    EXPECT_EQ(form.EdtPasswordLength->minimum(), 5);
    EXPECT_EQ(form.EdtPasswordLength->maximum(), 255);

    form.RdoRandomUser->click();
    EXPECT_FALSE(form.EditUserTemplate->isEnabled());
    EXPECT_TRUE(form.EdtUserLength->isEnabled());
    EXPECT_TRUE(form.RdoUserCase->isEnabled());

    // "Numeral" takes the case choice away, for names and for passwords.
    form.RdoUserChars->item(1)->click();
    EXPECT_FALSE(form.RdoUserCase->isEnabled());
    form.RdoUserChars->item(2)->click();
    EXPECT_TRUE(form.RdoUserCase->isEnabled());
    form.RdoPasswordChars->item(1)->click();
    EXPECT_FALSE(form.RdoPasswordCase->isEnabled());
    form.RdoPasswordChars->item(0)->click();
    EXPECT_TRUE(form.RdoPasswordCase->isEnabled());

    // Values beyond the ranges are held to them; the choices travel both ways.
    AutoCreateSettings settings;
    settings.RandomUser = true;
    // A count of 10000 is held to the maximum of 4096, and a name length of 2 is raised to 5, as
    // the stored values show.
    settings.RandomUserCount = 10000;
    settings.RandomUserLength = 2;
    // Password characters set to 1 disables the password case choice, just as clicking the numeral
    // button did above.
    settings.RandomPasswordChars = 1;
    settings.RandomUserCase = 2;
    form.loadFrom(settings);
    EXPECT_TRUE(form.RdoRandomUser->isChecked());
    EXPECT_FALSE(form.RdoPasswordCase->isEnabled());
    AutoCreateSettings back;
    form.storeInto(back);
    EXPECT_TRUE(back.RandomUser);
    EXPECT_EQ(back.RandomUserCount, 4096);
    EXPECT_EQ(back.RandomUserLength, 5);
    EXPECT_EQ(back.RandomPasswordChars, 1);
    EXPECT_EQ(back.RandomUserCase, 2);
}

}  // namespace
}  // namespace selvane::testing

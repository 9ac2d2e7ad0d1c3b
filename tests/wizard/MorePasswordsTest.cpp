/*
 * Tests the panel of extra passwords on the single-password step: the box that shows it, adding
 * through a scripted PasswordDialog, and delete, clear, export and import. Each check reads the
 * options model's ExtraPasswords and the project's modified flag. openSingle must run first. It
 * opens the window, switches step 2 to single mode with the main password "Main", finds the panel
 * and clears the modified flag, so a test sees only its own changes. answerPassword queues a
 * script that the fixture's ui runs on the next dialog, and stored flattens the rows into
 * "password/description" strings in model order.
 */
#include "WizardFixture.h"

#include "lists/ExtraPasswords.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "wizard/MorePasswordsPanel.h"
#include "wizard/PasswordStep.h"
#include "wizard/PasswordDialog.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace selvane::testing {
namespace {

class MorePasswordsTest : public WizardFixture {
protected:
    MorePasswordsPanel& openSingle() {
        MainWindow& w = open();
        w.ShowStep(2);
        w.PnlStep2->RdoSinglePassword->click();
        typeInto(w.PnlStep2->EditPassword, QStringLiteral("Main"));
        // The panel is looked up by type among the window's children.
        panel = w.findChild<MorePasswordsPanel*>();
        EXPECT_NE(panel, nullptr);
        w.project().setModified(false);
        return *panel;
    }

    void answerPassword(const QString& password, const QString& description = {}) {
        // The strings are captured by value because the script runs later, when the dialog opens.
        // It checks that OK starts disabled, types, and returns Accepted only if OK became
        // enabled, so blank input ends as a cancel.
        ui.dialogScripts.append([=](QDialog& dialog) {
            auto& form = dynamic_cast<PasswordDialog&>(dialog);
            EXPECT_FALSE(form.BtnOk->isEnabled());
            typeInto(form.EditPassword, password);
            typeInto(form.EditDescription, description);
            return int(form.BtnOk->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    QStringList stored() const {
        QStringList result;
        for (const ExtraPassword& e : window->options().lock().ExtraPasswords) {
            // Password and Description are byte arrays, joined with '/' and read as Latin-1.
            result.append(QString::fromLatin1(e.Password + '/' + e.Description));
        }
        return result;
    }

    MorePasswordsPanel* panel = nullptr;
};

TEST_F(MorePasswordsTest, PanelShowsOnlyWhileTheBoxIsTicked) {
    MorePasswordsPanel& p = openSingle();
    EXPECT_EQ(p.ChkAddMorePasswords->text(), QStringLiteral("Add more passwords ... "));
    EXPECT_TRUE(p.ChkAddMorePasswords->isVisible());
    EXPECT_FALSE(p.PnlMorePasswords->isVisible());

    clickOn(p.ChkAddMorePasswords);
    EXPECT_TRUE(p.PnlMorePasswords->isVisible());
    EXPECT_TRUE(window->options().lock().MorePasswords);
    EXPECT_TRUE(window->project().isModified());

    window->project().setModified(false);
    clickOn(p.ChkAddMorePasswords);
    EXPECT_FALSE(p.PnlMorePasswords->isVisible());
    EXPECT_TRUE(window->project().isModified());

    // Options loaded from a file bring the box and the rows with them.
    OptionSettings loaded = window->options().options();
    loaded.lock.MorePasswords = true;
    // The rows are loaded as zeta, then alpha, yet alpha comes first, because the panel sorts rows
    // by password.
    loaded.lock.ExtraPasswords = {{"zeta", "z"}, {"alpha", ""}};
    window->options().reset(loaded);
    EXPECT_TRUE(p.ChkAddMorePasswords->isChecked());
    EXPECT_TRUE(p.PnlMorePasswords->isVisible());
    ASSERT_EQ(p.passwords().count(), 2);
    EXPECT_EQ(p.passwords().entries()[0].Password, QByteArray("alpha"));

    // In multi-user mode the whole single-password panel is away.
    window->PnlStep2->RdoUserPassword->click();
    // Picking multi-user mode hides the box along with the whole single-password panel.
    EXPECT_FALSE(p.ChkAddMorePasswords->isVisible());
}

TEST_F(MorePasswordsTest, AddRefusesTheMainPasswordAndDuplicates) {
    MorePasswordsPanel& p = openSingle();
    clickOn(p.ChkAddMorePasswords);
    window->project().setModified(false);

    // " Main " is trimmed and then equals the main password. It is refused with an error icon,
    // nothing is stored, and the project stays unmodified.
    answerPassword(QStringLiteral(" Main "));
    p.BtnAddMore->click();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].text, QStringLiteral("The password \"Main\" has existed!"));
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(window->project().isModified());

    // The duplicate check is case-sensitive, so "main" is accepted. Sorting puts "extra" before
    // it.
    answerPassword(QStringLiteral("main"), QStringLiteral("other case"));
    p.BtnAddMore->click();
    answerPassword(QStringLiteral("extra"));
    p.BtnAddMore->click();
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("extra/"), QStringLiteral("main/other case")}));
    EXPECT_TRUE(window->project().isModified());

    // The trailing space is trimmed, so this equals the extra password already stored.
    answerPassword(QStringLiteral("extra "));
    p.BtnAddMore->click();
    EXPECT_EQ(ui.said.messages.constLast().text, QStringLiteral("The password \"extra\" has existed!"));
    // A blank password never enables OK.
    answerPassword(QStringLiteral("   "));
    p.BtnAddMore->click();
    EXPECT_EQ(stored().size(), 2);
    // Still two messages: the blank entry was cancelled by its script without any message.
    EXPECT_EQ(ui.said.messages.size(), 2);
}

TEST_F(MorePasswordsTest, DeleteClearExportAndImport) {
    MorePasswordsPanel& p = openSingle();
    clickOn(p.ChkAddMorePasswords);
    OptionSettings loaded = window->options().options();
    // The third row has a comma in its description, which shows how export quotes fields.
    loaded.lock.ExtraPasswords = {{"b", "two"}, {"a", ""}, {"c", "x, y"}};
    window->options().reset(loaded);

    const QString path = work.filePath(QStringLiteral("passwords.csv"));
    ui.saveFileNames = {path};
    window->project().setModified(false);
    p.BtnExportMore->click();
    EXPECT_EQ(ui.fileFilters.constLast(), QStringLiteral("Password list files (*.csv)"));
    // Export writes rows sorted by password, every field in double quotes and CRLF line ends. A
    // row with an empty description gets only its password field.
    EXPECT_EQ(TempDir::read(path), QByteArray("\"a\"\r\n\"b\",\"two\"\r\n\"c\",\"x, y\"\r\n"));
    EXPECT_FALSE(window->project().isModified());

    // Delete removes the selected rows and always counts as a change.
    p.BtnDelMore->click();
    EXPECT_EQ(stored().size(), 3);
    EXPECT_TRUE(window->project().isModified());
    p.LvwMorePasswords->selectionModel()->select(
        window->findChild<MorePasswordsPanel*>()->passwords().index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    p.BtnDelMore->click();
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("a/"), QStringLiteral("c/x, y")}));

    // Clear asks; only Yes clears, and clearing is no change of the project.
    window->project().setModified(false);
    // Each message box takes the next reply from this list.
    ui.said.replies = {Reply::No};
    p.BtnClearMore->click();
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(ui.said.messages.constLast().text,
              QStringLiteral("Are you sure you want to clear all passwords?"));
    ui.said.replies = {Reply::Yes};
    p.BtnClearMore->click();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(p.LvwMorePasswords->model()->rowCount(), 0);
    EXPECT_FALSE(window->project().isModified());

    // Import adds to the rows, twice over when imported twice, still sorted.
    ui.openFileNames = {path, path};
    p.BtnImportMore->click();
    p.BtnImportMore->click();
    // Import asks with the user-list filter, unlike export's password-list filter.
    EXPECT_EQ(ui.fileFilters.constLast(), QStringLiteral("User list files (*.csv)"));
    // Importing does not merge duplicates, and the list stays sorted by password.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("a/"), QStringLiteral("a/"),
                                     QStringLiteral("b/two"), QStringLiteral("b/two"),
                                     QStringLiteral("c/x, y"), QStringLiteral("c/x, y")}));
    EXPECT_TRUE(window->project().isModified());
}

}  // namespace
}  // namespace selvane::testing

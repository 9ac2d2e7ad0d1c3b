// Lock refuses a job whose pages nobody could open, before any page is touched.
#include "WizardFixture.h"

#include "jobs/LockJob.h"
#include "jobs/LockJobCheck.h"
#include "lists/FileList.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/PasswordStrengthLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace selvane;
using namespace selvane::testing;

namespace {

// Each test starts from a window opened on one page written into the work folder and put on the
// file list. A refusal is then shown by reading that page back byte for byte unchanged.
class LockRefusalTest : public WizardFixture {
protected:
    void SetUp() override {
        WizardFixture::SetUp();
        page = work.write(QStringLiteral("site/a.html"), kPage);
        open();
        window->fileList().addAll({page});
    }

    // Presses Lock on the last step; returns the last message shown.
    QString lock() {
        // BtnCreate lives on the step 5 panel, so that step is shown before the click. The spy is
        // made before the click so that a job started by it can be waited for.
        window->ShowStep(5);
        QSignalSpy ended(window.get(), &MainWindow::jobFinished);
        window->PnlStep5->BtnCreate->click();
        // A refused job never starts; one that runs is waited for.
        if (window->jobRunning()) {
            EXPECT_TRUE(ended.wait(60000));
        }
        // An empty string stands for no message at all, so constLast is never called on an empty
        // list.
        return ui.messageTexts().isEmpty() ? QString() : ui.messageTexts().constLast();
    }

    static constexpr char kPage[] = "<html><body><p>Page A</p></body></html>";
    QString page;
};

TEST_F(LockRefusalTest, AnEmptyUserListIsRefusedAndTheJobRunsOnceThereIsAUser) {
    // The users check applies only outside single mode, which a fresh window starts in.
    ASSERT_FALSE(window->options().lock().SingleMode);
    EXPECT_EQ(lock(), QString::fromLatin1(kNoUsersMessage));
    EXPECT_EQ(ui.said.messages.constLast().icon, MessageIcon::Warning);
    // The page is unchanged and no rows are locked, so the refusal came before any work.
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_TRUE(window->lockedRows().isEmpty());

    // One user is enough: the same call now protects the page, and the message counts 1 file.
    window->userList().InsertUser({"ann", "pw", {}, {}, {}});
    // The expected text is built from the same helpers the job uses, in the wizard's voice with
    // the flag false.
    EXPECT_EQ(lock(), QStringLiteral("1 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
    EXPECT_NE(TempDir::read(page), kPage);
}

TEST_F(LockRefusalTest, ABlankPasswordAndATemplateWithoutPasswordFieldAreRefused) {
    window->options().adjust([](OptionSettings& o) {
        o.lock.SingleMode = true;
        // A password of only spaces counts as blank, so the check trims before testing for
        // emptiness.
        o.lock.SinglePassword = "   ";
    });
    EXPECT_EQ(lock(), QString::fromLatin1(kNoPasswordMessage));
    EXPECT_EQ(TempDir::read(page), kPage);

    window->options().adjust([](OptionSettings& o) { o.lock.SinglePassword = "pw"; });
    // This replaces the installed classic.htm with a form that has no password input. The refusal
    // then shows the template message with an error icon rather than a warning.
    install.write(QStringLiteral("style/singleuser/classic.htm"), "<html><body><form name=htform></form></body></html>");
    EXPECT_TRUE(lock().startsWith(QStringLiteral("Specified template file does not exist!\r\n\r\nThe login template ")));
    EXPECT_EQ(ui.said.messages.constLast().icon, MessageIcon::Error);
    EXPECT_EQ(TempDir::read(page), kPage);
}

// The password the wizard starts with is known to everybody who has the program.
TEST_F(LockRefusalTest, TheBuiltInInitialPasswordIsRefusedAndAPasswordOfOnesOwnLocks) {
    window->ShowStep(2);
    window->PnlStep2->RdoSinglePassword->click();
    // The step 2 edit starts with the SinglePassword of a default LockSettings, so Lock is pressed
    // with the built-in password unchanged.
    ASSERT_EQ(window->PnlStep2->EditPassword->text().toLatin1(), LockSettings{}.SinglePassword);
    EXPECT_EQ(lock(), QString::fromLatin1(kBuiltInPasswordMessage));
    EXPECT_EQ(ui.said.messages.constLast().icon, MessageIcon::Warning);
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_TRUE(window->lockedRows().isEmpty());

    window->options().adjust(
        [](OptionSettings& o) { o.lock.SinglePassword = "  " + LockSettings{}.SinglePassword; });
    EXPECT_EQ(lock(), QString::fromLatin1(kBuiltInPasswordMessage));  // trimmed, it is the same

    window->ShowStep(2);
    // Typing a password of one's own into the edit is all that is needed for the same page to
    // lock.
    typeInto(window->PnlStep2->EditPassword, QStringLiteral("harbour lights 7"));
    EXPECT_EQ(lock(),
              QStringLiteral("1 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
    EXPECT_NE(TempDir::read(page), kPage);
}

// Step 2 shows how guessable the password is in every mode, and in strong
// mode what one guess costs.
TEST_F(LockRefusalTest, TheStrengthShowsInEveryModeAndStrongModeAddsTheGuessCost) {
    window->ShowStep(2);
    window->PnlStep2->RdoSinglePassword->click();
    PasswordStrengthLabel* strength = window->PnlStep2->LblPasswordStrength;
    QLabel* cost = window->PnlStep2->LblGuessCost;
    // In the default encryption the cost label is hidden, while the strength label shows as soon
    // as something is typed.
    EXPECT_FALSE(cost->isVisible());  // compatible mode
    typeInto(window->PnlStep2->EditPassword, QStringLiteral("club2024"));
    EXPECT_TRUE(strength->isVisible());
    EXPECT_TRUE(strength->showsWeak());
    EXPECT_TRUE(strength->text().startsWith(QStringLiteral("Strength: weak"))) << strength->text().toStdString();
    typeInto(window->PnlStep2->EditPassword, QStringLiteral("harbour lights 7"));
    EXPECT_FALSE(strength->showsWeak());
    EXPECT_EQ(strength->text(), QStringLiteral("Strength: strong (found in more than ten thousand million guesses)"));

    window->options().adjust([](OptionSettings& o) {
        o.lock.Encryption = kEncryptionStrong;
        o.lock.StrongIterations = 200000;
    });
    // Changing Encryption and StrongIterations through the model shows the cost label at once,
    // without showing step 2 again.
    ASSERT_TRUE(cost->isVisible());
    EXPECT_TRUE(strength->isVisible());
    // The pattern takes any run of digits, dots, "e" and "-" for the seconds, so any number format
    // passes. The round count must appear grouped as 200,000.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^Each guess at the password costs an attacker about [0-9.e-]+ s "
                           "of one processor core like this computer's \\(200,000 rounds"))
            .match(cost->text())
            .hasMatch())
        << cost->text().toStdString();
    typeInto(window->PnlStep2->EditPassword, QStringLiteral("abc"));
    EXPECT_TRUE(strength->text().startsWith(QStringLiteral("Strength: very weak"))) << strength->text().toStdString();

    // The last step says so beside Lock, naming the weak passwords, and
    // locks all the same when asked.
    window->options().adjust([](OptionSettings& o) {
        o.lock.MorePasswords = true;
        // One extra password is strong and "letmein" is weak. The warning names the weak one by
        // its description "guests", together with the main "abc".
        o.lock.ExtraPasswords = {{"harbour lights 8", "staff"}, {"letmein", "guests"}};
    });
    window->ShowStep(5);
    QLabel* weak = window->PnlStep5->LblWeakPassword;
    EXPECT_TRUE(weak->isVisible());
    EXPECT_TRUE(weak->text().startsWith(
        QStringLiteral("Warning: the password and the extra password \"guests\" are weak: whoever has a locked page")))
        << weak->text().toStdString();
    window->ShowStep(2);
    typeInto(window->PnlStep2->EditPassword, QStringLiteral("harbour lights 7"));
    // With a strong main password and the weak extra row removed, no password is weak, so step 5
    // hides the warning.
    window->options().adjust([](OptionSettings& o) { o.lock.ExtraPasswords.removeLast(); });
    window->ShowStep(5);
    EXPECT_FALSE(weak->isVisible());
}

}  // namespace

/*
 * Tests wizard step 3 and the advanced options dialog it opens. The checks cover default control
 * values, which boxes enable which controls, and how the protection type combo shows the days
 * field. They also check that loaded, saved and start-up options reach the controls. Enabling and
 * enabling() snapshot the enabled state of five controls, so a table of clicks can compare whole
 * states. AdvancedOptionsTest queues a script before pressing the Advanced button, so the
 * fixture's ui answers the dialog. The lock settings afterwards show whether OK stored the
 * dialog's fields and whether Cancel dropped them.
 */
#include "WizardFixture.h"

#include "wizard/ClickLabel.h"

#include "store/IniFile.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "wizard/OptionsStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/AdvancedOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace selvane::testing {
namespace {

using OptionsStepTest = WizardFixture;

// The enabled state of the controls that follow a box.
struct Enabling {
    bool alertText;
    bool redirectText;
    bool attempts;
    bool target;
    bool charset;
};

// Reads isEnabled rather than visibility, so it works while step 3 is not the shown step.
Enabling enabling(const OptionsStep& step) {
    return {step.EdtAlert->isEnabled(), step.EdtRedirect->isEnabled(),
            step.EditMaxAttempts->isEnabled(), step.CmbTarget->isEnabled(),
            step.CmbCharset->isEnabled()};
}

TEST_F(OptionsStepTest, StartsWithTheDefaultsOfAFreshWindow) {
    MainWindow& w = open();
    const OptionsStep& s = *w.PnlStep3;
    EXPECT_EQ(s.CmbProtectionType->currentText(), QStringLiteral("Page"));
    // Index 0, "Page", gives protection code 1000; later tests see 1001 for index 1 and 1002 for
    // index 2.
    EXPECT_EQ(w.protectionCode(), 1000);
    // isVisibleTo checks against the step 3 panel, which is not on screen in a fresh window.
    EXPECT_FALSE(s.LblDays->isVisibleTo(w.PnlStep3));
    EXPECT_FALSE(s.EdtDays->isVisibleTo(w.PnlStep3));
    EXPECT_EQ(s.EdtDays->value(), 365);
    EXPECT_EQ(s.EdtDays->minimum(), 1);
    EXPECT_EQ(s.EdtDays->maximum(), 10000);
    EXPECT_FALSE(s.ChkPassInsensitive->isChecked());
    EXPECT_FALSE(s.ChkUserInsensitive->isChecked());
    EXPECT_TRUE(s.ChkUserInsensitive->isVisibleTo(w.PnlStep3));
    EXPECT_FALSE(s.ChkFaster->isChecked());
    EXPECT_TRUE(s.ChkAlert->isChecked());
    EXPECT_EQ(s.EdtAlert->text(), QStringLiteral("Invalid Password!"));
    EXPECT_FALSE(s.ChkRedirect->isChecked());
    EXPECT_EQ(s.EditMaxAttempts->value(), 3);
    EXPECT_EQ(s.EditMaxAttempts->maximum(), 100);
    EXPECT_EQ(s.CmbTarget->currentText(), QString());
    // Four targets are offered with none chosen, and 33 charsets with "Thai (Windows)" last at
    // index 32.
    EXPECT_EQ(s.CmbTarget->count(), 4);
    EXPECT_FALSE(s.ChkDoubleBytes->isChecked());
    EXPECT_EQ(s.CmbCharset->count(), 33);
    EXPECT_EQ(s.CmbCharset->currentText(), QStringLiteral("default"));
    EXPECT_EQ(s.CmbCharset->itemText(32), QStringLiteral("Thai (Windows)"));
    // The UTF-8 box is hidden but still ticked.
    EXPECT_FALSE(s.ChkUtf8->isVisibleTo(w.PnlStep3));
    EXPECT_TRUE(s.ChkUtf8->isChecked());
    const Enabling e = enabling(s);
    EXPECT_TRUE(e.alertText);
    // Only the alert text is enabled, because Alert is the only one of the three boxes ticked by
    // default.
    EXPECT_FALSE(e.redirectText || e.attempts || e.target || e.charset);
}

TEST_F(OptionsStepTest, EachBoxEnablesItsControlsAndMarksTheProject) {
    MainWindow& w = open();
    w.ShowStep(3);
    OptionsStep& s = *w.PnlStep3;

    // Each row gives the whole state right after its click, so the rows build on each other. Alert
    // starts ticked, so its first click disables the alert text. Redirect governs the redirect
    // text, attempts and target, and DoubleBytes governs the charset.
    const struct {
        QCheckBox* box;
        Enabling after;
    } clicks[] = {
        {s.ChkAlert, {false, false, false, false, false}},
        {s.ChkRedirect, {false, true, true, true, false}},
        {s.ChkDoubleBytes, {false, true, true, true, true}},
        {s.ChkAlert, {true, true, true, true, true}},
        {s.ChkRedirect, {true, false, false, false, true}},
        {s.ChkDoubleBytes, {true, false, false, false, false}},
        // The case boxes run the alert rule and change nothing else.
        {s.ChkPassInsensitive, {true, false, false, false, false}},
        {s.ChkUserInsensitive, {true, false, false, false, false}},
        {s.ChkFaster, {true, false, false, false, false}},
    };
    for (const auto& click : clicks) {
        // Clearing the flag before every click shows that each click on its own marks the project
        // modified.
        w.project().setModified(false);
        clickOn(click.box);
        const Enabling e = enabling(s);
        const std::string name = click.box->objectName().toStdString();
        EXPECT_EQ(e.alertText, click.after.alertText) << name;
        EXPECT_EQ(e.redirectText, click.after.redirectText) << name;
        EXPECT_EQ(e.attempts, click.after.attempts) << name;
        EXPECT_EQ(e.target, click.after.target) << name;
        EXPECT_EQ(e.charset, click.after.charset) << name;
        EXPECT_TRUE(w.project().isModified()) << name;
    }
    // Alert, Redirect and DoubleBytes were each clicked twice and are back where they started,
    // while the two case boxes and Faster were clicked once.
    const LockSettings& o = w.options().lock();
    EXPECT_TRUE(o.PassCase);
    EXPECT_TRUE(o.UserCase);
    EXPECT_TRUE(o.Faster);
    EXPECT_TRUE(o.Alert);
    EXPECT_FALSE(o.Redirect);
    EXPECT_FALSE(o.DoubleBytes);
}

TEST_F(OptionsStepTest, CookieShowsStoredDaysAndOtherTypesHideThemKeepingTheNumber) {
    MainWindow& w = open();
    w.ShowStep(3);
    OptionsStep& s = *w.PnlStep3;
    // Index 2 shows the days controls with the stored 365 and gives code 1002; the change marks
    // the project.
    s.CmbProtectionType->setCurrentIndex(2);
    EXPECT_TRUE(s.LblDays->isVisible());
    EXPECT_TRUE(s.EdtDays->isVisible());
    EXPECT_EQ(s.EdtDays->value(), 365);
    EXPECT_EQ(w.protectionCode(), 1002);
    EXPECT_TRUE(w.project().isModified());

    // The day count survives switching to index 1 (code 1001), which hides it, and back to index
    // 2. It is kept in CookieDays meanwhile.
    s.EdtDays->setValue(30);
    s.CmbProtectionType->setCurrentIndex(1);
    EXPECT_FALSE(s.LblDays->isVisible());
    EXPECT_FALSE(s.EdtDays->isVisible());
    EXPECT_EQ(w.protectionCode(), 1001);
    EXPECT_EQ(w.options().lock().CookieDays, 30);
    s.CmbProtectionType->setCurrentIndex(2);
    EXPECT_EQ(s.EdtDays->value(), 30);
}

TEST_F(OptionsStepTest, UsernameCaseBoxShowsOnlyInMultiUserMode) {
    MainWindow& w = open();
    w.ShowStep(2);
    w.PnlStep2->RdoSinglePassword->click();
    // The username case box follows the mode chosen on step 2: hidden in single mode, shown in
    // multi-user mode.
    EXPECT_FALSE(w.PnlStep3->ChkUserInsensitive->isVisibleTo(w.PnlStep3));
    w.PnlStep2->RdoUserPassword->click();
    EXPECT_TRUE(w.PnlStep3->ChkUserInsensitive->isVisibleTo(w.PnlStep3));
}

TEST_F(OptionsStepTest, DisabledRedirectKeepsItsValuesAndATypedTargetIsSaved) {
    MainWindow& w = open();
    w.ShowStep(3);
    OptionsStep& s = *w.PnlStep3;
    clickOn(s.ChkRedirect);
    typeInto(s.EdtRedirect, QStringLiteral(" http://example.org/denied.html "));
    s.EditMaxAttempts->setValue(7);
    // Selecting everything first makes the typed text replace the combo's current text.
    s.CmbTarget->lineEdit()->selectAll();
    QTest::keyClicks(s.CmbTarget->lineEdit(), QStringLiteral("myframe"));
    // Redirect is switched off again, disabling its controls but keeping their values.
    clickOn(s.ChkRedirect);
    EXPECT_FALSE(s.EdtRedirect->isEnabled());
    EXPECT_EQ(s.CmbTarget->currentText(), QStringLiteral("myframe"));

    const QString path = work.filePath(QStringLiteral("options.ini"));
    // The saved INI records Redirect as 0 alongside the kept redirect fields. The URL has been
    // trimmed of its spaces and the typed target is saved as text.
    ASSERT_TRUE(w.SaveOptions(path));
    const IniFile saved = IniFile::parse(TempDir::read(path));
    EXPECT_EQ(saved.readString("SELVANE", "Redirect", {}), QByteArray("0"));
    EXPECT_EQ(saved.readString("SELVANE", "EdtRedirect", {}),
              QByteArray("http://example.org/denied.html"));
    EXPECT_EQ(saved.readString("SELVANE", "ErrorAttempts", {}), QByteArray("7"));
    EXPECT_EQ(saved.readString("SELVANE", "RedirectTarget", {}), QByteArray("myframe"));
}

TEST_F(OptionsStepTest, LoadedOptionsLeaveTheStateTheClicksWould) {
    MainWindow& w = open();
    // The file sets the same options the clicks would. CharsetIndex 31 must show as "utf-8", and
    // UserCase=1 must tick its box even though single mode hides it.
    const QString path = work.write(
        QStringLiteral("loaded.ini"),
        "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=opensesame\r\nProtectionType=2\r\n"
        "CookieDays=12\r\nAlert=0\r\nEdtAlert=Nope\r\nRedirect=1\r\nDoubleBytes=1\r\n"
        "CharsetIndex=31\r\nRedirectTarget=_top\r\nErrorAttempts=9\r\nUserCase=1\r\n");
    ASSERT_TRUE(w.LoadOptions(path));
    const OptionsStep& s = *w.PnlStep3;
    EXPECT_EQ(s.CmbProtectionType->currentIndex(), 2);
    EXPECT_TRUE(s.EdtDays->isVisibleTo(w.PnlStep3));
    EXPECT_EQ(s.EdtDays->value(), 12);
    EXPECT_FALSE(s.ChkAlert->isChecked());
    EXPECT_EQ(s.EdtAlert->text(), QStringLiteral("Nope"));
    EXPECT_TRUE(s.ChkRedirect->isChecked());
    EXPECT_EQ(s.EditMaxAttempts->value(), 9);
    EXPECT_EQ(s.CmbTarget->currentText(), QStringLiteral("_top"));
    EXPECT_EQ(s.CmbCharset->currentText(), QStringLiteral("utf-8"));
    const Enabling e = enabling(s);
    EXPECT_FALSE(e.alertText);
    EXPECT_TRUE(e.redirectText && e.attempts && e.target && e.charset);
    // The password step follows the same load.
    EXPECT_TRUE(w.PnlStep2->RdoSinglePassword->isChecked());
    EXPECT_EQ(w.PnlStep2->EditPassword->text(), QStringLiteral("opensesame"));
    EXPECT_EQ(w.PnlStep2->EditConfirmPassword->text(), QStringLiteral("opensesame"));
    EXPECT_TRUE(w.PnlStep2->PnlSinglePassword->isVisibleTo(w.PnlStep2));
    EXPECT_FALSE(s.ChkUserInsensitive->isVisibleTo(w.PnlStep3));
    // The box stays ticked while hidden, since visibility follows the mode and not the value.
    EXPECT_TRUE(s.ChkUserInsensitive->isChecked());
}

TEST_F(OptionsStepTest, AnUnknownProtectionTypeLeavesNoSelectionAndPageProtection) {
    // ProtectionType 5 and CharsetIndex 40 are outside their combos, so both combos end at index
    // -1. The protection code falls back to 1000, as for "Page", and the days stay hidden.
    install.write(QStringLiteral("config.ini"), "[SELVANE]\r\nProtectionType=5\r\nCharsetIndex=40\r\n");
    MainWindow& w = open();
    EXPECT_EQ(w.PnlStep3->CmbProtectionType->currentIndex(), -1);
    EXPECT_EQ(w.protectionCode(), 1000);
    EXPECT_FALSE(w.PnlStep3->EdtDays->isVisibleTo(w.PnlStep3));
    EXPECT_EQ(w.PnlStep3->CmbCharset->currentIndex(), -1);
    // The start-up options do not count as a change.
    EXPECT_FALSE(w.project().isModified());
}

TEST_F(OptionsStepTest, StartUpReadsConfigBeforeDefault) {
    // default.ini is read when there is no config.ini. Once config.ini exists its value wins, and
    // neither case shows a message.
    install.write(QStringLiteral("default.ini"), "[SELVANE]\r\nEdtAlert=from default\r\n");
    {
        MainWindow& w = open();
        EXPECT_EQ(w.PnlStep3->EdtAlert->text(), QStringLiteral("from default"));
        // The window is destroyed so the next open reads the files anew.
        window.reset();
    }
    install.write(QStringLiteral("config.ini"), "[SELVANE]\r\nEdtAlert=from config\r\n");
    MainWindow& w = open();
    EXPECT_EQ(w.PnlStep3->EdtAlert->text(), QStringLiteral("from config"));
    EXPECT_TRUE(ui.said.messages.isEmpty());
}

// The advanced dialog, opened from step 3, answered by a script.
class AdvancedOptionsTest : public WizardFixture {
protected:
    // Opens the dialog; the script works on it and returns its result.
    void openDialog(const std::function<int(AdvancedOptionsDialog&)>& script) {
        ui.dialogScripts.append([script](QDialog& dialog) {
            // qobject_cast gives null for any other dialog; the script is then skipped and the
            // dialog is rejected.
            auto* advanced = qobject_cast<AdvancedOptionsDialog*>(&dialog);
            EXPECT_NE(advanced, nullptr);
            return advanced ? script(*advanced) : int(QDialog::Rejected);
        });
        // The Advanced button sits on the step 3 panel, so that step is shown before the click.
        window->ShowStep(3);
        window->PnlStep3->BtnAdvancedStep3->click();
    }
};

TEST_F(AdvancedOptionsTest, RefererAndOnloadRulesEnableTheirControls) {
    MainWindow& w = open();
    openDialog([](AdvancedOptionsDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Advanced Options"));
        // With Refer unticked, its text, both radio buttons and the redirect field are disabled;
        // Blank is the chosen radio. Refresh is disabled while Onload is unticked.
        EXPECT_FALSE(d.EdtRefer->isEnabled());
        EXPECT_FALSE(d.RdoBlank->isEnabled());
        EXPECT_FALSE(d.RdoRedirectTo->isEnabled());
        EXPECT_FALSE(d.EdtRedirectTo->isEnabled());
        EXPECT_TRUE(d.RdoBlank->isChecked());
        EXPECT_FALSE(d.ChkRefresh->isEnabled());
        EXPECT_TRUE(d.ChkCopyHead->isChecked());

        clickOn(d.ChkRefer);
        EXPECT_TRUE(d.EdtRefer->isEnabled());
        EXPECT_TRUE(d.RdoBlank->isEnabled());
        EXPECT_TRUE(d.RdoRedirectTo->isEnabled());
        EXPECT_FALSE(d.EdtRedirectTo->isEnabled());  // "Display blank page" is chosen
        clickOn(d.RdoRedirectTo);
        EXPECT_TRUE(d.EdtRedirectTo->isEnabled());
        clickOn(d.RdoBlank);
        EXPECT_FALSE(d.EdtRedirectTo->isEnabled());
        clickOn(d.RdoRedirectTo);
        // Choosing RdoRedirectTo and then unticking Refer disables both text fields.
        clickOn(d.ChkRefer);
        EXPECT_FALSE(d.EdtRefer->isEnabled());
        EXPECT_FALSE(d.EdtRedirectTo->isEnabled());
        // The Mark of the Web box runs the same rule and leaves it as it is.
        clickOn(d.ChkXp2Mark);
        EXPECT_FALSE(d.EdtRefer->isEnabled());
        clickOn(d.ChkRefer);
        // Re-ticking Refer enables the redirect field again, because RdoRedirectTo is still the
        // chosen radio.
        EXPECT_TRUE(d.EdtRedirectTo->isEnabled());

        clickOn(d.ChkOnload);
        EXPECT_TRUE(d.ChkRefresh->isEnabled());
        clickOn(d.ChkRefresh);
        clickOn(d.ChkOnload);
        EXPECT_FALSE(d.ChkRefresh->isEnabled());
        EXPECT_TRUE(d.ChkRefresh->isChecked());  // the tick stays while disabled

        typeInto(d.EdtRefer, QStringLiteral("  www.example.org  "));
        typeInto(d.EdtRedirectTo, QStringLiteral(" http://example.org/ "));
        d.hide();
        return int(QDialog::Accepted);
    });
    const LockSettings& o = w.options().lock();
    EXPECT_TRUE(o.Refer);
    // BlankOrRedirectTo is false because the redirect radio, not Blank, was left chosen.
    EXPECT_FALSE(o.BlankOrRedirectTo);
    EXPECT_TRUE(o.Xp2Mark);
    EXPECT_FALSE(o.Onload);
    EXPECT_TRUE(o.Refresh);
    // Both text fields are stored trimmed of their spaces.
    EXPECT_EQ(o.EdtRefer, QByteArray("www.example.org"));
    EXPECT_EQ(o.EdtRedirectTo, QByteArray("http://example.org/"));
    EXPECT_TRUE(w.project().isModified());
    // The dialog is recorded by its object name.
    EXPECT_EQ(ui.dialogsShown, QStringList{QStringLiteral("TFormAdvancedStep3")});
}

TEST_F(AdvancedOptionsTest, CancelChangesNothingAndTheNextOpeningShowsTheFields) {
    MainWindow& w = open();
    const LockSettings before = w.options().lock();
    // Every enabled box is clicked and the referer text changed, then the dialog is rejected.
    // Options and modified flag must both stay as they were.
    openDialog([](AdvancedOptionsDialog& d) {
        for (QCheckBox* box : d.findChildren<QCheckBox*>()) {
            if (box->isEnabled()) box->click();
        }
        d.EdtRefer->setText(QStringLiteral("changed"));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(w.options().lock(), before);
    EXPECT_FALSE(w.project().isModified());

    // The second opening shows the stored values again, not the edits of the cancelled one.
    openDialog([](AdvancedOptionsDialog& d) {
        EXPECT_TRUE(d.ChkCopyHead->isChecked());
        EXPECT_FALSE(d.ChkStandaloneLogin->isChecked());
        EXPECT_EQ(d.EdtRefer->text(), QStringLiteral("www.yourdomain.com"));
        return int(QDialog::Accepted);
    });
    // OK without any change still counts as a change.
    EXPECT_EQ(w.options().lock(), before);
    EXPECT_TRUE(w.project().isModified());
}

TEST_F(AdvancedOptionsTest, HiddenRestrictionsPassThroughTheDialog) {
    // Print, Offline, RightClick, TextSelection and Link are not touched in the dialog. Accepting
    // it must still keep their loaded values and save them.
    install.write(QStringLiteral("config.ini"),
                  "[SELVANE]\r\nPrint=1\r\nOffline=1\r\nRightClick=0\r\nTextSelection=0\r\nLink=0\r\n"
                  "Onload=1\r\nRefresh=1\r\n");
    MainWindow& w = open();
    openDialog([](AdvancedOptionsDialog& d) {
        EXPECT_TRUE(d.ChkOnload->isChecked());
        // Onload=1 from the file leaves Refresh enabled when the dialog opens.
        EXPECT_TRUE(d.ChkRefresh->isEnabled());
        clickOn(d.ChkYahoo);
        return int(QDialog::Accepted);
    });
    const LockSettings& o = w.options().lock();
    EXPECT_TRUE(o.Print);
    EXPECT_TRUE(o.Offline);
    EXPECT_FALSE(o.RightClick);
    EXPECT_FALSE(o.TextSelection);
    EXPECT_FALSE(o.Link);
    EXPECT_TRUE(o.Yahoo);

    const QString path = work.filePath(QStringLiteral("after.ini"));
    ASSERT_TRUE(w.SaveOptions(path));
    const IniFile saved = IniFile::parse(TempDir::read(path));
    EXPECT_EQ(saved.readString("SELVANE", "Print", {}), QByteArray("1"));
    EXPECT_EQ(saved.readString("SELVANE", "Offline", {}), QByteArray("1"));
    EXPECT_EQ(saved.readString("SELVANE", "RightClick", {}), QByteArray("0"));
}

TEST_F(AdvancedOptionsTest, LinksOpenTheShippedHelpPages) {
    MainWindow& w = open();
    openDialog([](AdvancedOptionsDialog& d) {
        d.show();
        clickOn(d.LblXp2Help);
        clickOn(d.LblStandaloneLoginHelp);
        d.hide();
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(ui.openedUrls.size(), 2);
    // Each help label opens a page under the installation's help folder as a local file URL, in
    // click order.
    EXPECT_EQ(ui.openedUrls[0].toLocalFile(),
              w.installFolder().filePath(QStringLiteral("help/mark-of-the-web.html")));
    EXPECT_EQ(ui.openedUrls[1].toLocalFile(),
              w.installFolder().filePath(QStringLiteral("help/standalone-login.html")));
}

}  // namespace
}  // namespace selvane::testing

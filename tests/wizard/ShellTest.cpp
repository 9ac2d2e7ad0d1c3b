/*
 * Drives the wizard's main window through its fixture and checks the shell around the steps. It
 * covers which step panel shows, how Next, Back, Enter and the picture labels move between steps,
 * which checks stop Next, what the menus hold, and how mode switches change panels, options and
 * the project's modified flag. Each test opens the window with open(), acts through real clicks,
 * key presses or direct slot calls, and reads back widgets, options and the messages the scripted
 * interaction `ui` recorded. Replies and folder names are set on `ui` before the action that
 * prompts for them.
 */
#include "WizardFixture.h"

#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "lists/FileList.h"
#include "wizard/ClickLabel.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/StepPicture.h"
#include "wizard/WelcomeStep.h"

#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

namespace selvane::testing {
namespace {

using ShellTest = WizardFixture;

// Which picture labels are bold and which markers lime.
QStringList markedNames(const MainWindow& window) {
    QStringList marked;
    for (const QLabel* label : window.Picture->findChildren<QLabel*>()) {
        // Only labels whose object name starts with LblPic count, so other labels inside the
        // picture never enter the list, however they are styled.
        if (label->objectName().startsWith(u"LblPic") && label->font().bold()) {
            marked.append(label->objectName());
        }
    }
    for (const StepMarker* marker : window.Picture->findChildren<StepMarker*>()) {
        // A marker must be either the current colour or the plain one; any third colour fails the
        // EXPECT below, which names that marker.
        if (marker->color() == StepPicture::kCurrentMarker) {
            marked.append(marker->objectName());
        } else {
            EXPECT_EQ(marker->color(), StepPicture::kMarker) << marker->objectName().toStdString();
        }
    }
    // Sorted so the comparison does not hang on the order findChildren returns. On the welcome
    // step this gives LblPicRestoreStart, LblPicStart, Shape1, ShapeRestore1, as the first test
    // expects.
    marked.sort();
    return marked;
}

// isVisible is true only when a page and all its ancestors are shown, and a QStackedWidget shows
// only its current page, so a result of 1 means exactly one panel is on screen in a shown window.
int visibleStepPanels(const MainWindow& window) {
    int visible = 0;
    for (int i = 0; i < window.Steps->count(); ++i) {
        if (window.Steps->widget(i)->isVisible()) ++visible;
    }
    return visible;
}

// The freshly opened window is on step 0 with Back off. Both welcome items are marked, the
// password mode is multi-user, lock mode is on with backups ticked, the project is unmodified and
// no message has been shown.
TEST_F(ShellTest, StartsOnWelcomeInMultiUserModeUntitledAndUnmodified) {
    MainWindow& w = open();
    EXPECT_EQ(w.currentStep(), 0);
    EXPECT_TRUE(w.PnlStep0->isVisible());
    EXPECT_EQ(visibleStepPanels(w), 1);
    EXPECT_FALSE(w.BtnBack->isEnabled());
    EXPECT_TRUE(w.BtnNext->isEnabled());
    EXPECT_EQ(markedNames(w), QStringList({QStringLiteral("LblPicRestoreStart"),
                                           QStringLiteral("LblPicStart"),
                                           QStringLiteral("Shape1"), QStringLiteral("ShapeRestore1")}));
    // Lock mode shows the lock logo; the restore logo only appears after switching to Restore, as
    // the unlock test checks.
    EXPECT_TRUE(w.Picture->PnlLogoLock->isVisible());
    EXPECT_FALSE(w.Picture->PnlLogoRestore->isVisible());
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]"));
    // The desktop entry's picture, not Qt's generic one, for the window and its dialogs.
    EXPECT_FALSE(w.windowIcon().isNull());
    // Compared as 64-pixel images because QIcon has no equality; both the window's own icon and
    // the application-wide one must match applicationIcon().
    EXPECT_EQ(w.windowIcon().pixmap(64, 64).toImage(), applicationIcon().pixmap(64, 64).toImage());
    EXPECT_EQ(QApplication::windowIcon().pixmap(64, 64).toImage(), applicationIcon().pixmap(64, 64).toImage());
    const QImage picture = applicationIcon().pixmap(128, 128).toImage();
    ASSERT_FALSE(picture.isNull());
    // The padlock's orange, left of its keyhole.
    EXPECT_EQ(picture.pixelColor(46, 104).red() > 200 && picture.pixelColor(46, 104).blue() < 120, true)
        << picture.pixelColor(46, 104).name().toStdString();
    EXPECT_EQ(w.passwordMode(), MainWindow::kMultiUserMode);
    EXPECT_TRUE(w.PnlStep2->RdoUserPassword->isChecked());
    // isVisibleTo is asked relative to the step panel, so it holds even though step 2 is not the
    // page on screen.
    EXPECT_TRUE(w.PnlStep2->PnlUserPassword->isVisibleTo(w.PnlStep2));
    EXPECT_FALSE(w.PnlStep2->PnlSinglePassword->isVisibleTo(w.PnlStep2));
    EXPECT_TRUE(w.lockMode());
    EXPECT_TRUE(w.PnlStep1->RdoProtect->isChecked());
    EXPECT_TRUE(w.PnlStep1->ChkBackupFile->isChecked());
    EXPECT_EQ(w.PnlStep2->EditPassword->text(), QStringLiteral("plinker"));
    // The starting password is readable with Normal echo, and the confirm field stays hidden while
    // the password is shown in clear.
    EXPECT_EQ(w.PnlStep2->EditPassword->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(w.PnlStep2->EditConfirmPassword->isVisibleTo(w.PnlStep2));
    EXPECT_FALSE(w.project().isModified());
    EXPECT_TRUE(ui.said.messages.isEmpty());

    // Captions are compared as caption() reports them, keeping the double spaces beside the arrows
    // exactly.
    EXPECT_EQ(caption(w.BtnHelp), QStringLiteral("Help"));
    EXPECT_EQ(caption(w.BtnBack), QStringLiteral("<  Back"));
    EXPECT_EQ(caption(w.BtnNext), QStringLiteral("Next  >"));
    EXPECT_EQ(caption(w.BtnExit), QStringLiteral("Exit"));
}

TEST_F(ShellTest, MainMenuHoldsItsItemsInOrder) {
    MainWindow& w = open();
    // Menu texts are compared with their & accelerator marks stripped, and separators are written
    // as "-" so their positions are checked too.
    auto texts = [](const QMenu* menu) {
        QStringList items;
        for (const QAction* action : menu->actions()) {
            items.append(action->isSeparator() ? QStringLiteral("-")
                                               : QString(action->text()).remove(u'&'));
        }
        return items;
    };
    QStringList menus;
    for (const QAction* action : w.menuBar()->actions()) menus.append(action->text().remove(u'&'));
    EXPECT_EQ(menus, QStringList({QStringLiteral("Project"), QStringLiteral("Options"),
                                  QStringLiteral("Help")}));
    EXPECT_EQ(texts(w.mnuProject),
              QStringList({QStringLiteral("New Project"), QStringLiteral("Open Project ..."),
                           QStringLiteral("Reopen"), QStringLiteral("-"),
                           QStringLiteral("Save Project"), QStringLiteral("Save Project As ..."),
                           QStringLiteral("-"), QStringLiteral("Exit")}));
    EXPECT_EQ(texts(w.mnuOptions),
              QStringList({QStringLiteral("Load default options"),
                           QStringLiteral("Save current options as default")}));
    EXPECT_EQ(texts(w.mnuHelp),
              QStringList({QStringLiteral("Home Page"), QStringLiteral("Online Support"),
                           QStringLiteral("Contact Us"), QStringLiteral("-"),
                           QStringLiteral("About ...")}));
    EXPECT_FALSE(w.mnuReopen->isEnabled());
}

// In lock mode, Next visits steps 1 to 5 in order, one panel at a time. At step 5, Next is
// disabled and focus is on the Create button.
TEST_F(ShellTest, LockPathWalksAllSixStepsForwardAndBack) {
    MainWindow& w = open();
    for (int step = 1; step <= 5; ++step) {
        w.BtnNext->click();
        ASSERT_EQ(w.currentStep(), step);
        EXPECT_EQ(visibleStepPanels(w), 1);
    }
    EXPECT_FALSE(w.BtnNext->isEnabled());
    EXPECT_EQ(markedNames(w), QStringList({QStringLiteral("LblPicEnd"),
                                           QStringLiteral("LblPicRestoreEnd"),
                                           QStringLiteral("Shape6"), QStringLiteral("ShapeRestore6")}));
    EXPECT_EQ(QApplication::focusWidget(), w.PnlStep5->BtnCreate);
    w.BtnNextClick();  // disabled there; even when run, it stays
    EXPECT_EQ(w.currentStep(), 5);

    // Back retraces the same steps down to 0. There Back turns off, and a direct BtnBackClick call
    // is ignored as well.
    for (int step = 4; step >= 0; --step) {
        w.BtnBack->click();
        ASSERT_EQ(w.currentStep(), step);
    }
    EXPECT_FALSE(w.BtnBack->isEnabled());
    w.BtnBackClick();
    EXPECT_EQ(w.currentStep(), 0);
    EXPECT_TRUE(ui.said.messages.isEmpty());
}

// Restore mode shortens the path: Next from step 1 goes straight to 5, and Back from 5 returns to
// 1, skipping steps 2 to 4.
TEST_F(ShellTest, UnlockPathSkipsFromFilesToTheLastStepAndBack) {
    MainWindow& w = open();
    w.BtnNext->click();
    clickOn(w.PnlStep1->RdoRestore);
    ASSERT_FALSE(w.lockMode());
    EXPECT_EQ(w.currentStep(), 1);  // switching the path keeps the step
    EXPECT_TRUE(w.Picture->PnlLogoRestore->isVisible());
    EXPECT_FALSE(w.Picture->PnlLogoLock->isVisible());
    // Backups only concern locking, so the box is disabled in restore mode.
    EXPECT_FALSE(w.PnlStep1->ChkBackupFile->isEnabled());

    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 5);
    // Step 5 relabels its button, tooltip and texts for unlocking, and disables both restore tool
    // buttons.
    EXPECT_EQ(w.PnlStep5->BtnCreate->text(), QStringLiteral("Un-lock"));
    EXPECT_EQ(w.PnlStep5->BtnCreate->toolTip(), QStringLiteral("Un-lock from backup copy"));
    EXPECT_EQ(w.PnlStep5->LblStep5Content->text(),
              QStringLiteral("Press \"Un-lock\" button to un-lock from backup copy, the un-locked "
                             "files will be listed in the file list."));
    EXPECT_EQ(w.PnlStep5->LblLockedView->text(),
              QStringLiteral("Un-locked files, right click to get more options."));
    EXPECT_FALSE(w.PnlStep5->TbnRestore->isEnabled());
    EXPECT_FALSE(w.PnlStep5->TbnRestoreAll->isEnabled());

    w.BtnBack->click();
    EXPECT_EQ(w.currentStep(), 1);
    w.BtnBack->click();
    EXPECT_EQ(w.currentStep(), 0);

    // ShowStep(1) jumps directly, without passing through the checks Next makes.
    w.ShowStep(1);
    clickOn(w.PnlStep1->RdoProtect);
    EXPECT_TRUE(w.lockMode());
    EXPECT_TRUE(w.Picture->PnlLogoLock->isVisible());
    EXPECT_TRUE(w.PnlStep1->ChkBackupFile->isEnabled());
    EXPECT_EQ(w.PnlStep5->BtnCreate->text(), QStringLiteral("Lock"));
    EXPECT_EQ(w.PnlStep5->BtnCreate->toolTip(), QStringLiteral("Lock html files"));
    EXPECT_TRUE(w.PnlStep5->TbnRestore->isEnabled());
    // Back in lock mode, Next from step 1 goes to step 2 again rather than skipping to 5.
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 2);
}

// A blank single password, set first, would stop Next at step 2. So landing on every target proves
// the picture labels skip the checks of Next.
TEST_F(ShellTest, PictureLabelsJumpWithoutChecks) {
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("   "));
    ASSERT_EQ(w.options().lock().SinglePassword, QByteArray("   "));

    // Each row is a label to click and the step it must land on. The order moves both forward and
    // backward, for example from 5 back to 2.
    const struct {
        const char* label;
        int step;
    } jumps[] = {{"LblPicEnd", 5}, {"LblPicPassword", 2}, {"LblPicOptions", 3},
                 {"LblPicStyle", 4}, {"LblPicFiles", 1}, {"LblPicStart", 0}};
    for (const auto& jump : jumps) {
        QTest::mouseClick(find<QLabel>(jump.label), Qt::LeftButton);
        EXPECT_EQ(w.currentStep(), jump.step) << jump.label;
    }
    // In restore mode the restore column's labels jump too, to step 5 and to step 1.
    w.PnlStep1->RdoRestore->click();
    QTest::mouseClick(find<QLabel>("LblPicRestoreEnd"), Qt::LeftButton);
    EXPECT_EQ(w.currentStep(), 5);
    QTest::mouseClick(find<QLabel>("LblPicRestoreFiles"), Qt::LeftButton);
    EXPECT_EQ(w.currentStep(), 1);
    EXPECT_TRUE(ui.said.messages.isEmpty());
}

// Empty text, one space and four spaces all count as blank: Next stays on 2 and shows one warning
// with an Ok button. After each, switching to multi-user lets Next pass to 3 with no new message.
TEST_F(ShellTest, NextOnPasswordStepRefusesABlankSinglePassword) {
    MainWindow& w = open();
    for (const QString& typed : {QString(), QStringLiteral(" "), QStringLiteral("    ")}) {
        ui.said.messages.clear();
        w.PnlStep2->RdoSinglePassword->click();
        w.ShowStep(2);
        typeInto(w.PnlStep2->EditPassword, typed);
        w.BtnNext->click();
        EXPECT_EQ(w.currentStep(), 2) << typed.toStdString();
        ASSERT_EQ(ui.said.messages.size(), 1);
        EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(ui.said.messages[0].text, QStringLiteral("Please enter a password."));
        EXPECT_EQ(ui.said.messages[0].buttons, MessageButtons::Ok);

        // Multi-user mode has no check on this step.
        w.PnlStep2->RdoUserPassword->click();
        w.BtnNext->click();
        EXPECT_EQ(w.currentStep(), 3);
        EXPECT_EQ(ui.said.messages.size(), 1);
    }
    // A password with a non-space inside passes even with spaces around it, e.g. " x ".
    w.PnlStep2->RdoSinglePassword->click();
    w.ShowStep(2);
    typeInto(w.PnlStep2->EditPassword, QStringLiteral(" x "));
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 3);
}

// With only the multi-user template removed, Next on step 4 stops with an error. Single-password
// mode still finds its template and moves on to 5.
TEST_F(ShellTest, NextOnStyleStepRefusesAMissingTemplate) {
    QFile::remove(multiTemplate);
    MainWindow& w = open();
    w.ShowStep(4);
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 4);
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.said.messages[0].text, QStringLiteral("Specified template file does not exist!"));

    // The single-password list still has its file.
    w.PnlStep2->RdoSinglePassword->click();
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 5);
}

// With both templates gone, the same error is the only message shown.
TEST_F(ShellTest, NextOnStyleStepRefusesAnEmptyTemplateList) {
    QFile::remove(singleTemplate);
    QFile::remove(multiTemplate);
    MainWindow& w = open();
    w.ShowStep(4);
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 4);
    EXPECT_EQ(ui.messageTexts(), QStringList{QStringLiteral("Specified template file does not exist!")});
}

TEST_F(ShellTest, UntickingBackupAsksAndOnlyNoLeavesItUnticked) {
    // For each reply the box starts ticked, and one click unticks it, which asks a Yes/No/Cancel
    // warning. Cancel and Yes tick it back; only No keeps it off, and MakeBackup in the options
    // follows the box.
    const struct {
        Reply reply;
        bool ticked;
    } cases[] = {{Reply::Cancel, true}, {Reply::Yes, true}, {Reply::No, false}};
    MainWindow& w = open();
    QCheckBox* box = w.PnlStep1->ChkBackupFile;
    for (const auto& c : cases) {
        box->setChecked(true);
        ui.said.messages.clear();
        ui.said.replies = {c.reply};
        w.ShowStep(1);
        clickOn(box);
        EXPECT_EQ(box->isChecked(), c.ticked);
        EXPECT_EQ(w.options().lock().MakeBackup, c.ticked);
        ASSERT_EQ(ui.said.messages.size(), 1);
        EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(ui.said.messages[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(ui.said.messages[0].text,
                  QStringLiteral("Do you want to create backup files?\n\nIf you choose not to "
                                 "create backup files, you should backup your html files manually "
                                 "before the protection.\n"));
    }
    // Ticking it again asks nothing; the choice is no change of the project.
    ui.said.messages.clear();
    clickOn(box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(ui.said.messages.isEmpty());
    EXPECT_FALSE(w.project().isModified());
}

// Each radio click swaps the two password panels and sets the modified flag. The flag is cleared
// between clicks, so the second click proves it is set again.
TEST_F(ShellTest, PasswordModeSwitchesPanelsAndMarksTheProject) {
    MainWindow& w = open();
    w.ShowStep(2);
    clickOn(w.PnlStep2->RdoSinglePassword);
    EXPECT_EQ(w.passwordMode(), MainWindow::kSinglePasswordMode);
    EXPECT_TRUE(w.PnlStep2->PnlSinglePassword->isVisible());
    EXPECT_FALSE(w.PnlStep2->PnlUserPassword->isVisible());
    EXPECT_TRUE(w.project().isModified());

    w.project().setModified(false);
    clickOn(w.PnlStep2->RdoUserPassword);
    EXPECT_EQ(w.passwordMode(), MainWindow::kMultiUserMode);
    EXPECT_FALSE(w.PnlStep2->PnlSinglePassword->isVisible());
    EXPECT_TRUE(w.PnlStep2->PnlUserPassword->isVisible());
    EXPECT_TRUE(w.project().isModified());
}

TEST_F(ShellTest, PasswordIsTypedHiddenAndDrawnAtRandom) {
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    w.ShowStep(2);
    w.project().setModified(false);

    PasswordStep& step = *w.PnlStep2;
    // Hiding the password switches both fields to Password echo but is a view setting, not a
    // project change.
    clickOn(step.ChkNotShowPassword);
    EXPECT_EQ(step.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(step.EditConfirmPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w.project().isModified());

    // Typing stores the text as the single password in the options and copies it into the confirm
    // field, which marks the project.
    typeInto(step.EditPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(w.options().lock().SinglePassword, QByteArray("s3cret"));
    EXPECT_EQ(step.EditConfirmPassword->text(), QStringLiteral("s3cret"));
    EXPECT_TRUE(w.project().isModified());

    w.project().setModified(false);
    // The random button draws 6 to 9 letters and digits and stores them as Latin-1 bytes. It also
    // fills the confirm field and turns hiding off so the new password can be read.
    step.BtnRandom->click();
    const QString drawn = step.EditPassword->text();
    EXPECT_GE(drawn.size(), 6);
    EXPECT_LE(drawn.size(), 9);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-Za-z]+$")).match(drawn).hasMatch());
    EXPECT_EQ(w.options().lock().SinglePassword, drawn.toLatin1());
    EXPECT_EQ(step.EditConfirmPassword->text(), drawn);
    EXPECT_FALSE(step.ChkNotShowPassword->isChecked());
    EXPECT_EQ(step.EditPassword->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(w.project().isModified());
}

// Return in a line edit acts as Next (2 to 3); on a focused button it presses that button, here
// Back (3 to 2).
TEST_F(ShellTest, EnterMovesOnOrPressesTheFocusedButton) {
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    w.ShowStep(2);
    w.PnlStep2->EditPassword->setFocus();
    QTest::keyClick(w.PnlStep2->EditPassword, Qt::Key_Return);
    EXPECT_EQ(w.currentStep(), 3);

    w.BtnBack->setFocus();
    QTest::keyClick(w.BtnBack, Qt::Key_Return);
    EXPECT_EQ(w.currentStep(), 2);

    int pressed = 0;
    // Counts presses of Create. On step 5 Create holds the focus, so Enter presses it once and the
    // step stays at 5.
    QObject::connect(w.PnlStep5->BtnCreate, &QPushButton::clicked, [&pressed] { ++pressed; });
    w.ShowStep(5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(w.currentStep(), 5);
}

}  // namespace
}  // namespace selvane::testing

namespace selvane::testing {
namespace {

// A small sample site is written into the fixture's install folder. The link copies it into a
// picked folder, lists its .html and .htm pages but not the stylesheet, and goes to step 1.
TEST_F(ShellTest, TheSampleSiteIsCopiedAndItsPagesListed) {
    install.write(QStringLiteral("sample-site/index.html"), "<html><body>Home</body></html>");
    install.write(QStringLiteral("sample-site/members/list.htm"), "<html><body>List</body></html>");
    install.write(QStringLiteral("sample-site/site.css"), "body {}");
    QDir().mkpath(work.filePath(QStringLiteral("try")));
    MainWindow& w = open();
    ClickLabel* link = find<ClickLabel>("LblSampleSite");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("Try it on a sample site"));
    EXPECT_TRUE(link->isVisible());

    // Cancelled folder picker: nothing happens.
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(w.currentStep(), 0);
    EXPECT_EQ(w.fileList().count(), 0);

    // With a folder queued, the copy lands in try/sample-site with the members subfolder kept.
    ui.folderNames = {work.filePath(QStringLiteral("try"))};
    QTest::mouseClick(link, Qt::LeftButton);
    const QString copy = work.filePath(QStringLiteral("try/sample-site"));
    EXPECT_EQ(w.currentStep(), 1);
    EXPECT_EQ(w.fileList().paths(), (QStringList{copy + u"/index.html", copy + u"/members/list.htm"}));
    EXPECT_EQ(TempDir::read(copy + u"/site.css"), "body {}");

    // A second copy never lands on the first one.
    w.ShowStep(0);
    ui.folderNames = {work.filePath(QStringLiteral("try"))};
    QTest::mouseClick(link, Qt::LeftButton);
    // The second attempt names the existing folder in its message and leaves the two listed pages
    // as they were.
    EXPECT_TRUE(ui.messageTexts().constLast().startsWith(copy + QStringLiteral(" exists already.")));
    EXPECT_EQ(w.fileList().count(), 2);
}

}  // namespace
}  // namespace selvane::testing

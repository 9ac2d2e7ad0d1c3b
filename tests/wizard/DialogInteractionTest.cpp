/*
 * Drives the message boxes and the two custom dialogs of DialogInteraction as a user would. Each
 * test arms a zero-delay timer before the blocking call, so its action runs inside the dialog's
 * own modal loop once the dialog is the active modal widget. The test then checks the reply that
 * the call returns. The tests cover which pressed button maps to which Reply, how a question is
 * shown, what the locked-file and restore-error dialogs report, and that no top-level widget is
 * left once the boxes are closed.
 */
#include "wizard/WizardInteraction.h"

#include "wizard/LockQuestionDialog.h"
#include "wizard/RestoreErrorDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace selvane {
namespace {

// Runs the action on the message box once it shows, as a user would.
void whenBoxShows(const std::function<void(QMessageBox&)>& action) {
    // A zero timeout fires on the first pass of the next event loop, which is the modal loop that
    // the dialog call enters. The timer must be armed before that call, because the call blocks
    // until the box closes.
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        action(*box);
    });
}

QAbstractButton* buttonWithText(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        // Button texts may carry an ampersand for the mnemonic, so it is dropped before comparing.
        // For example, "&Yes" matches "Yes".
        if (QString(button->text()).remove(u'&') == text) return button;
    }
    return nullptr;
}

TEST(DialogInteractionTest, MessagesAnswerWithTheButtonPressed) {
    const struct {
        MessageButtons buttons;
        const char* press;
        Reply reply;
    } cases[] = {
        {MessageButtons::Ok, "OK", Reply::Ok},
        {MessageButtons::YesNo, "Yes", Reply::Yes},
        {MessageButtons::YesNo, "No", Reply::No},
        {MessageButtons::YesNoCancel, "No", Reply::No},
        {MessageButtons::YesNoCancel, "Cancel", Reply::Cancel},
    };
    DialogInteraction ui;
    for (const auto& c : cases) {
        QString shownText;
        // The action captures c and shownText by reference. This holds because message blocks
        // until the box is closed, and the timer fires within that call.
        whenBoxShows([&](QMessageBox& box) {
            shownText = box.text();
            QAbstractButton* button = buttonWithText(box, QString::fromLatin1(c.press));
            ASSERT_NE(button, nullptr) << c.press;
            button->click();
        });
        const Reply reply = ui.message(MessageIcon::Warning, QStringLiteral("Warning"),
                                       QStringLiteral("<b>not bold</b>"), c.buttons);
        EXPECT_EQ(reply, c.reply) << c.press;
        EXPECT_EQ(shownText, QStringLiteral("<b>not bold</b>"));
    }
    // Every box has closed by this point, so an empty list shows that DialogInteraction leaves no
    // window behind.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(DialogInteractionTest, AQuestionShowsAsSuchAndItsCloseBoxIsCancel) {
    DialogInteraction ui;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    whenBoxShows([&](QMessageBox& box) {
        icon = box.icon();
        format = box.textFormat();
        // reject is what the close box triggers, and the call must turn it into Cancel.
        box.reject();
    });
    EXPECT_EQ(ui.message(MessageIcon::Information, QStringLiteral("Information"),
                         QStringLiteral("Do you want to save the current project?"),
                         MessageButtons::YesNoCancel),
              Reply::Cancel);
    // A YesNoCancel message given the Information icon is shown with the Question icon.
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(format, Qt::PlainText);  // paths and page texts never render as markup
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// Runs the action on the modal dialog of the given kind once it shows.
template <typename Dialog>
void whenDialogShows(const std::function<void(Dialog&)>& action) {
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
}

TEST(DialogInteractionTest, LockedBeforeQuestionReportsTheChoiceAndTheAllFilesBox) {
    {
        DialogInteraction ui;
        bool restoreChosenFirst = false;
        whenDialogShows<LockQuestionDialog>([&](LockQuestionDialog& dialog) {
            // The path holds markup so that the check can show the label prints it literally.
            EXPECT_EQ(dialog.LblLockedFile->text(), QStringLiteral("/site/<b>index</b>.html"));
            EXPECT_EQ(dialog.LblLockedFile->textFormat(), Qt::PlainText);
            // Reads the choices that the dialog opened with, before the clicks below change them.
            restoreChosenFirst =
                dialog.RdoRestoreAndRelock->isChecked() && dialog.ChkAllFiles->isChecked();
            dialog.RdoSkip->click();
            dialog.BtnOk->click();
        });
        LockedBeforeReply reply = ui.askLockedBefore(QStringLiteral("/site/<b>index</b>.html"));
        EXPECT_TRUE(restoreChosenFirst);
        EXPECT_EQ(reply.action, LockedBeforeReply::Action::Skip);
        EXPECT_TRUE(reply.applyToAllFiles);

        // The same dialog again, filled afresh; its close box is Cancel.
        whenDialogShows<LockQuestionDialog>([](LockQuestionDialog& dialog) {
            // Restore-and-relock is checked again even though Skip was chosen last time, so the
            // radio buttons are reset on each call. Clicking the all-files box then clears it,
            // which shows that it started checked again.
            EXPECT_TRUE(dialog.RdoRestoreAndRelock->isChecked());
            dialog.ChkAllFiles->click();
            dialog.close();
        });
        reply = ui.askLockedBefore(QStringLiteral("/site/other.html"));
        EXPECT_EQ(reply.action, LockedBeforeReply::Action::Cancel);
        EXPECT_FALSE(reply.applyToAllFiles);
    }
    // The inner scope has ended, so ui is destroyed before its widgets are counted.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(DialogInteractionTest, RestoreErrorGoesOnOrCancelsAndKeepsItsCheckBox) {
    {
        DialogInteraction ui;
        whenDialogShows<RestoreErrorDialog>([](RestoreErrorDialog& dialog) {
            EXPECT_EQ(dialog.LblErrMsg->text(), QStringLiteral("Error when restore file: /a.htm"));
            dialog.ChkDoNotPopup->click();
            dialog.BtnOk->click();
        });
        RestoreErrorReply reply =
            ui.reportRestoreError(QStringLiteral("Error when restore file: /a.htm"));
        EXPECT_FALSE(reply.cancelRestore);
        EXPECT_TRUE(reply.doNotPopupAgain);

        whenDialogShows<RestoreErrorDialog>([](RestoreErrorDialog& dialog) {
            // Unlike the lock question's radio buttons, this box keeps the state from the previous
            // call.
            EXPECT_TRUE(dialog.ChkDoNotPopup->isChecked());  // as the user left it
            EXPECT_EQ(dialog.BtnCancel->text(), QStringLiteral("Cancel Restore"));
            dialog.BtnCancel->click();
        });
        reply = ui.reportRestoreError(QStringLiteral("Error when restore file: /b.htm"));
        EXPECT_TRUE(reply.cancelRestore);
    }
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace
}  // namespace selvane

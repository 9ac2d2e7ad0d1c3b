#include "wizard/WizardInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace selvane {
namespace {

// Runs the action on the message box once it shows, as a user would.
void whenBoxShows(const std::function<void(QMessageBox&)>& action) {
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        action(*box);
    });
}

QAbstractButton* buttonWithText(QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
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
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(DialogInteractionTest, AQuestionShowsAsSuchAndItsCloseBoxIsCancel) {
    DialogInteraction ui;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    whenBoxShows([&](QMessageBox& box) {
        icon = box.icon();
        format = box.textFormat();
        box.reject();
    });
    EXPECT_EQ(ui.message(MessageIcon::Information, QStringLiteral("Information"),
                         QStringLiteral("Do you want to save the current project?"),
                         MessageButtons::YesNoCancel),
              Reply::Cancel);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(format, Qt::PlainText);  // paths and page texts never render as markup
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST(DialogInteractionTest, LockedBeforeQuestionReportsTheChoiceAndTheAllFilesBox) {
    DialogInteraction ui;
    whenBoxShows([](QMessageBox& box) {
        EXPECT_TRUE(box.text().contains(QStringLiteral("/site/index.html")));
        box.checkBox()->setChecked(true);
        buttonWithText(box, QStringLiteral("Skip this file"))->click();
    });
    const LockedBeforeReply reply = ui.askLockedBefore(QStringLiteral("/site/index.html"));
    EXPECT_EQ(reply.action, LockedBeforeReply::Action::Skip);
    EXPECT_TRUE(reply.applyToAllFiles);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

}  // namespace
}  // namespace selvane

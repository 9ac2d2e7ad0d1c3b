#include "wizard/WizardInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace selvane {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return QMessageBox::Ok;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

}  // namespace

DialogInteraction::DialogInteraction(QWidget* parentWindow) : m_parent(parentWindow) {}

Reply DialogInteraction::message(MessageIcon icon, const QString& title, const QString& text,
                                 MessageButtons buttons) {
    // An information that offers a choice is a question.
    const QMessageBox::Icon shownIcon = icon == MessageIcon::Information && buttons != MessageButtons::Ok
                                            ? QMessageBox::Question
                                            : boxIcon(icon);
    QMessageBox box(shownIcon, title, text, boxButtons(buttons), m_parent);
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Reply::Yes;
        case QMessageBox::No:
            return Reply::No;
        case QMessageBox::Ok:
            return Reply::Ok;
        default:
            // The close box of a question counts as Cancel; of a message, as OK.
            return buttons == MessageButtons::Ok ? Reply::Ok : Reply::Cancel;
    }
}

LockedBeforeReply DialogInteraction::askLockedBefore(const QString& pagePath) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Information"),
                    QStringLiteral("This file has been locked before:\n") + pagePath,
                    QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* relock = box.addButton(QStringLiteral("Restore from backup file and re-lock again"),
                                        QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QStringLiteral("Skip this file"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    auto* allFiles = new QCheckBox(QStringLiteral("Apply for all locked files"), &box);
    box.setCheckBox(allFiles);
    box.exec();
    LockedBeforeReply reply;
    reply.applyToAllFiles = allFiles->isChecked();
    if (box.clickedButton() == relock) {
        reply.action = LockedBeforeReply::Action::RestoreAndRelock;
    } else if (box.clickedButton() == skip) {
        reply.action = LockedBeforeReply::Action::Skip;
    } else {
        reply.action = LockedBeforeReply::Action::Cancel;
    }
    return reply;
}

RestoreErrorReply DialogInteraction::reportRestoreError(const QString& errorText) {
    QMessageBox box(QMessageBox::Warning, messageTitle(MessageIcon::Error), errorText,
                    QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.addButton(QStringLiteral("Cancel Restore"), QMessageBox::RejectRole);
    auto* doNotPopup = new QCheckBox(QStringLiteral("Do not popup again"), &box);
    box.setCheckBox(doNotPopup);
    box.exec();
    return RestoreErrorReply{box.clickedButton() != ok, doNotPopup->isChecked()};
}

void DialogInteraction::keepResponsive() {
    QApplication::processEvents();
}

QString DialogInteraction::openFileName(QWidget* parent, const QString& caption,
                                        const QString& filter) {
    return QFileDialog::getOpenFileName(parent ? parent : m_parent, caption, QString(), filter);
}

QString DialogInteraction::saveFileName(QWidget* parent, const QString& caption,
                                        const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent ? parent : m_parent, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

int DialogInteraction::execDialog(QDialog& dialog) {
    return dialog.exec();
}

bool DialogInteraction::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace selvane

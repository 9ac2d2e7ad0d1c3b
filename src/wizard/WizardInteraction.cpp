/*
 * Implements the desktop side of the wizard's interaction layer. Messages become QMessageBox
 * dialogs with plain-text bodies, and the two custom questions reuse dialogs built on first use.
 * Pickers, URLs and programs go to QFileDialog, QDesktopServices and QProcess. Each dialog is
 * parented to the caller's widget when one is given, else to the window set on the object, and
 * file dialogs open in startFolder().
 */
#include "wizard/WizardInteraction.h"

#include "wizard/LockQuestionDialog.h"
#include "wizard/RestoreErrorDialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace selvane {

namespace {

// A value outside the enumeration falls through the switch to NoIcon.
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

// An unknown value falls back to a lone OK, so the box still has a button to close it.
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

// QPointer clears itself when the parent window deletes a dialog first, so data() is then null and
// the delete does nothing.
DialogInteraction::~DialogInteraction() {
    delete m_queryLock.data();
    delete m_queryRestore.data();
}

Reply DialogInteraction::message(MessageIcon icon, const QString& title, const QString& text,
                                 MessageButtons buttons) {
    // An information that offers a choice is a question.
    const QMessageBox::Icon shownIcon = icon == MessageIcon::Information && buttons != MessageButtons::Ok
                                            ? QMessageBox::Question
                                            : boxIcon(icon);
    // Plain text keeps a path or error text containing angle brackets from being read as rich
    // text.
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

// prepare() is given the page path before every exec(), and reply() turns the exec() result into
// the answer.
LockedBeforeReply DialogInteraction::askLockedBefore(const QString& pagePath) {
    if (!m_queryLock) m_queryLock = new LockQuestionDialog(m_parent);
    m_queryLock->prepare(pagePath);
    return m_queryLock->reply(m_queryLock->exec());
}

// Same pattern as askLockedBefore: one dialog, made on first use and refilled with the error text
// each time.
RestoreErrorReply DialogInteraction::reportRestoreError(const QString& errorText) {
    if (!m_queryRestore) m_queryRestore = new RestoreErrorDialog(m_parent);
    m_queryRestore->prepare(errorText);
    return m_queryRestore->reply(m_queryRestore->exec());
}

// An empty setting, a folder since removed, or a path naming a file all fall back to the home
// folder.
QString WizardInteraction::startFolder() const {
    if (!m_startFolder.isEmpty() && QFileInfo(m_startFolder).isDir()) return m_startFolder;
    return QDir::homePath();
}

QString DialogInteraction::openFileName(QWidget* parent, const QString& caption,
                                        const QString& filter) {
    return QFileDialog::getOpenFileName(parent ? parent : m_parent, caption, startFolder(), filter);
}

QStringList DialogInteraction::openFiles(QWidget* parent, const QString& caption,
                                         const QString& filter) {
    return QFileDialog::getOpenFileNames(parent ? parent : m_parent, caption, startFolder(), filter);
}

QString DialogInteraction::existingFolder(QWidget* parent, const QString& caption) {
    return QFileDialog::getExistingDirectory(parent ? parent : m_parent, caption, startFolder());
}

QString DialogInteraction::saveFileName(QWidget* parent, const QString& caption,
                                        const QString& filter, const QString& defaultSuffix) {
    // A dialog object is used because the static getSaveFileName takes no default suffix. AnyFile
    // lets the user name a file that does not exist yet.
    QFileDialog dialog(parent ? parent : m_parent, caption, startFolder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // A rejected dialog and an accepted one with no selection both give an empty text, the cancel
    // value callers test for.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

int DialogInteraction::execDialog(QDialog& dialog) {
    return dialog.exec();
}

bool DialogInteraction::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Each argument is passed separately, and false comes back when the program cannot be started.
bool DialogInteraction::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

}  // namespace selvane

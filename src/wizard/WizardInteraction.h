#pragma once

#include "base/UserInteraction.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

namespace selvane {

class LockQuestionDialog;
class RestoreErrorDialog;

// Everything the wizard shows modally or hands to the desktop: messages and
// questions (through UserInteraction), file dialogs, modal dialogs of its own
// and pages opened in the browser. The window calls nothing else, so tests
// answer all of it with a scripted implementation.
class WizardInteraction : public UserInteraction {
public:
    // An existing file chosen by the user, or an empty text when cancelled.
    // The filter is in Qt's form: "Name (*.ext);;Other (*)".
    virtual QString openFileName(QWidget* parent, const QString& caption,
                                 const QString& filter) = 0;

    // Several existing files chosen at once; empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& caption,
                                  const QString& filter) = 0;

    // An existing folder picked by the user; empty when cancelled.
    virtual QString existingFolder(QWidget* parent, const QString& caption) = 0;

    // A file to write, asked with an overwrite question; the default suffix is
    // added to a name without one. Empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix) = 0;

    // Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog& dialog) = 0;

    // Opens a page or file with the desktop's default program.
    virtual bool openUrl(const QUrl& url) = 0;

    // Starts a program on its own, each argument passed as it is (no command
    // interpreter sees them).
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;

    // The folder the file dialogs open in: the project's once there is one,
    // else the user's home folder (never the program's working folder).
    void setStartFolder(const QString& folder) { m_startFolder = folder; }
    QString startFolder() const;

private:
    QString m_startFolder;
};

// The real thing: message boxes, the platform's file dialogs, the desktop's
// browser. Messages are parented to the window given here.
class DialogInteraction : public WizardInteraction {
public:
    explicit DialogInteraction(QWidget* parentWindow = nullptr);
    ~DialogInteraction() override;
    DialogInteraction(const DialogInteraction&) = delete;
    DialogInteraction& operator=(const DialogInteraction&) = delete;
    void setParentWindow(QWidget* parentWindow) { m_parent = parentWindow; }

    Reply message(MessageIcon icon, const QString& title, const QString& text,
                  MessageButtons buttons) override;
    LockedBeforeReply askLockedBefore(const QString& pagePath) override;
    RestoreErrorReply reportRestoreError(const QString& errorText) override;

    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& filter) override;
    QString existingFolder(QWidget* parent, const QString& caption) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override;
    int execDialog(QDialog& dialog) override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

private:
    QWidget* m_parent;
    // Made when first asked, then reused so that they keep their state.
    // The parent window deletes them when it goes first.
    QPointer<LockQuestionDialog> m_queryLock;
    QPointer<RestoreErrorDialog> m_queryRestore;
};

}  // namespace selvane

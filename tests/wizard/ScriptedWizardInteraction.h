#pragma once

#include "support/ScriptedInteraction.h"
#include "wizard/WizardInteraction.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace selvane::testing {

// The wizard's seam answered from queues: file dialogs return the queued
// names (empty: cancelled), modal dialogs run the queued script (none: the
// dialog is cancelled), pages to open are recorded instead of opened.
class ScriptedWizardInteraction : public WizardInteraction {
public:
    using DialogScript = std::function<int(QDialog&)>;

    Reply message(MessageIcon icon, const QString& title, const QString& text,
                  MessageButtons buttons) override {
        return said.message(icon, title, text, buttons);
    }
    LockedBeforeReply askLockedBefore(const QString& pagePath) override {
        return said.askLockedBefore(pagePath);
    }
    RestoreErrorReply reportRestoreError(const QString& errorText) override {
        return said.reportRestoreError(errorText);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& filter) override;
    QString existingFolder(QWidget* parent, const QString& caption) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override;
    int execDialog(QDialog& dialog) override;
    bool openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

    // Messages and their answers.
    ScriptedInteraction said;
    QStringList messageTexts() const;

    QStringList openFileNames;
    QStringList saveFileNames;
    QList<QStringList> openFileLists;  // answers of the multiple-file dialog
    QStringList folderNames;           // answers of the folder picker
    QStringList fileFilters;  // of every file dialog shown
    QList<DialogScript> dialogScripts;
    QStringList dialogsShown;  // object names
    QList<QUrl> openedUrls;
    // Programs started, each as the program followed by its arguments.
    QList<QStringList> startedPrograms;
};

}  // namespace selvane::testing

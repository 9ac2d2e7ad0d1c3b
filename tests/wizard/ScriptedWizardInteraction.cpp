/*
 * Answers the wizard's dialogs from queues that tests fill beforehand. Each file or folder dialog
 * takes the first queued answer, and an empty queue gives an empty string or list, which the
 * wizard treats as a cancelled dialog. Modal dialogs run the first queued script, or return
 * Rejected when none is queued. The open and save dialogs log their filters. URLs and programs are
 * only recorded, and both calls return success.
 */
#include "ScriptedWizardInteraction.h"

#include <QDialog>

namespace selvane::testing {

QString ScriptedWizardInteraction::openFileName(QWidget* /*parent*/, const QString& /*caption*/,
                                                const QString& filter) {
    fileFilters.append(filter);
    // takeFirst consumes the answer, so a second dialog needs a second queued name.
    return openFileNames.isEmpty() ? QString() : openFileNames.takeFirst();
}

QStringList ScriptedWizardInteraction::openFiles(QWidget* /*parent*/,
                                                 const QString& /*caption*/,
                                                 const QString& filter) {
    fileFilters.append(filter);
    return openFileLists.isEmpty() ? QStringList() : openFileLists.takeFirst();
}

QString ScriptedWizardInteraction::existingFolder(QWidget* /*parent*/,
                                                  const QString& /*caption*/) {
    // The folder picker takes no filter, so fileFilters gets nothing from it.
    return folderNames.isEmpty() ? QString() : folderNames.takeFirst();
}

QString ScriptedWizardInteraction::saveFileName(QWidget* /*parent*/, const QString& /*caption*/,
                                                const QString& filter,
                                                const QString& /*defaultSuffix*/) {
    fileFilters.append(filter);
    return saveFileNames.isEmpty() ? QString() : saveFileNames.takeFirst();
}

int ScriptedWizardInteraction::execDialog(QDialog& dialog) {
    dialogsShown.append(dialog.objectName());
    // The name is logged before the script runs, so dialogsShown also lists dialogs that were
    // cancelled.
    if (dialogScripts.isEmpty()) return QDialog::Rejected;
    return dialogScripts.takeFirst()(dialog);
}

bool ScriptedWizardInteraction::openUrl(const QUrl& url) {
    openedUrls.append(url);
    return true;
}

bool ScriptedWizardInteraction::startProgram(const QString& program,
                                             const QStringList& arguments) {
    // The program and its arguments are stored as one list with the program first.
    startedPrograms.append(QStringList{program} + arguments);
    return true;
}

// Gives the texts of all recorded messages in order, so a test can compare a whole conversation in
// one check.
QStringList ScriptedWizardInteraction::messageTexts() const {
    QStringList texts;
    for (const ScriptedInteraction::Message& message : said.messages) texts.append(message.text);
    return texts;
}

}  // namespace selvane::testing

/*
 * Carries out the file list's desktop actions through WizardInteraction: it opens a file by its
 * file URL, starts an editor program with its arguments, and shows a FilePropertiesDialog owned by
 * m_owner. Failures to find or start an editor are reported to the user with notify.
 */
#include "wizard/FileShell.h"

#include "wizard/FilePropertiesDialog.h"
#include "wizard/TextEditor.h"
#include "wizard/WizardInteraction.h"

#include <QFileInfo>
#include <QDir>
#include <QUrl>

namespace selvane {

void FileShell::OpenFile(const QString& path) {
    m_ui.openUrl(QUrl::fromLocalFile(path));
}

void FileShell::EditWithEditor(const QString& path) {
    QStringList command = textEditorCommand(path);
    if (command.isEmpty()) {
        m_ui.notify(MessageIcon::Error,
                    QStringLiteral("No text editor was found to edit ") +
                        QDir::toNativeSeparators(path) +
                        QStringLiteral(". Set VISUAL or EDITOR to the editor you use."));
        return;
    }
    // textEditorCommand gives the program first and then its arguments, so taking the first entry
    // leaves only the arguments in command.
    const QString program = command.takeFirst();
    if (!m_ui.startProgram(program, command)) {
        m_ui.notify(MessageIcon::Error, QStringLiteral("Unable to start ") + program);
    }
}

void FileShell::EditInNotepad(const QString& path) {
#ifdef Q_OS_WIN
    m_ui.startProgram(QStringLiteral("notepad.exe"), {path});
#else
    EditWithEditor(path);
#endif
}

void FileShell::ShowFileProperties(const QString& path) {
    FilePropertiesDialog properties(m_owner);
    properties.showFile(path);
    m_ui.execDialog(properties);
}

bool FileShell::isServerPage(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // mid(dot) keeps the dot and only the last dot counts: "Index.PHP" gives ".php" (true),
    // "page.php.bak" gives ".bak" (false), and a name with no dot gives an empty extension
    // (false).
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    return extension == u".php" || extension == u".asp" || extension == u".aspx";
}

}  // namespace selvane

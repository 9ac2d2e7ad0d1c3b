#include "wizard/FileShell.h"

#include "wizard/TFormFileProperties.h"
#include "wizard/WizardInteraction.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

namespace selvane {

void FileShell::OpenFile(const QString& path) {
    m_ui.openUrl(QUrl::fromLocalFile(path));
}

void FileShell::EditWithEditor(const QString& path) {
    // The editor setting is the user's own; it may carry options of its own,
    // which are split the way a shell would, while the path stays one argument.
    const QString editor =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("VISUAL")).trimmed();
    QStringList command = QProcess::splitCommand(editor);
    if (command.isEmpty()) {
        OpenFile(path);
        return;
    }
    const QString program = command.takeFirst();
    if (!m_ui.startProgram(program, command << path)) OpenFile(path);
}

void FileShell::EditInNotepad(const QString& path) {
#ifdef Q_OS_WIN
    m_ui.startProgram(QStringLiteral("notepad.exe"), {path});
#else
    EditWithEditor(path);
#endif
}

void FileShell::ShowFileProperties(const QString& path) {
    TFormFileProperties properties(m_owner);
    properties.showFile(path);
    m_ui.execDialog(properties);
}

bool FileShell::isServerPage(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    return extension == u".php" || extension == u".asp" || extension == u".aspx";
}

}  // namespace selvane

#include "wizard/TextEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace selvane {

namespace {

// The value of a key in a section of a desktop-style file (keys match exactly;
// the file's "/" in keys is no group separator, so QSettings will not do).
QString desktopFileValue(const QString& file, const QString& section, const QString& key) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inSection = line == u'[' + section + u']';
            continue;
        }
        if (!inSection) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == key) return line.mid(equals + 1).trimmed();
    }
    return {};
}

QStringList mimeAppsFiles() {
    QStringList files;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        files.append(dir + QStringLiteral("/mimeapps.list"));
    }
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        files.append(dir + QStringLiteral("/mimeapps.list"));
        files.append(dir + QStringLiteral("/defaults.list"));
    }
    return files;
}

// The Exec line with the file put in, as separate arguments.
QStringList execCommand(const QString& exec, const QString& path) {
    QStringList command;
    bool placed = false;
    for (const QString& argument : QProcess::splitCommand(exec)) {
        if (argument == u"%f" || argument == u"%F") {
            command.append(path);
            placed = true;
        } else if (argument == u"%u" || argument == u"%U") {
            command.append(QUrl::fromLocalFile(path).toString());
            placed = true;
        } else if (argument.size() == 2 && argument.startsWith(u'%')) {
            continue;  // %i, %c, %k and the deprecated codes stand for nothing here
        } else {
            QString plain = argument;
            command.append(plain.replace(QStringLiteral("%%"), QStringLiteral("%")));
        }
    }
    if (!command.isEmpty() && !placed) command.append(path);
    return command;
}

}  // namespace

QStringList desktopTextEditorCommand(const QString& path) {
    for (const QString& list : mimeAppsFiles()) {
        if (!QFileInfo::exists(list)) continue;
        const QString apps =
            desktopFileValue(list, QStringLiteral("Default Applications"), QStringLiteral("text/plain"));
        for (const QString& app : apps.split(u';', Qt::SkipEmptyParts)) {
            const QString entry =
                QStandardPaths::locate(QStandardPaths::ApplicationsLocation, app.trimmed());
            if (entry.isEmpty()) continue;
            const QString exec =
                desktopFileValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
            const QStringList command = execCommand(exec, path);
            if (!command.isEmpty()) return command;
        }
    }
    return {};
}

QStringList textEditorCommand(const QString& path) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : {QStringLiteral("VISUAL"), QStringLiteral("EDITOR")}) {
        // The setting is the user's own; it may carry options, which are split
        // the way a shell would, while the path stays one argument.
        QStringList command = QProcess::splitCommand(environment.value(variable).trimmed());
        if (!command.isEmpty()) return command << path;
    }
    return desktopTextEditorCommand(path);
}

}  // namespace selvane

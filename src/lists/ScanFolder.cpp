#include "lists/ScanFolder.h"

#include "base/UserInteraction.h"
#include "lists/FileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace selvane {

namespace {

QString withoutOneTrailingSeparator(QString folder) {
    if (folder.endsWith(u'/')
#ifdef Q_OS_WIN
        || folder.endsWith(u'\\')
#endif
    ) {
        folder.chop(1);
    }
    return folder;
}

// The folder a path really names, links resolved; the path itself when it
// cannot be resolved.
QString realFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder.isEmpty() ? QStringLiteral("/") : folder)
                                  .canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}

}  // namespace

bool isScannedPageName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return false;
    const QString extension = QLocale().toLower(fileName.mid(dot));
    return extension == QLatin1String(".htm") || extension == QLatin1String(".html") ||
           extension == QLatin1String(".php") || extension == QLatin1String(".asp") ||
           extension == QLatin1String(".aspx");
}

QStringList ScanFolder(const QString& folder, bool includeSubFolders) {
    QStringList found;
    QSet<QString> scanned;
    // A list of folders still to scan rather than recursion: trees of any depth
    // must not exhaust the stack.
    QStringList pending{withoutOneTrailingSeparator(folder)};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        const QString real = realFolder(current);
        if (scanned.contains(real)) continue;
        scanned.insert(real);

        QDirIterator entries(current.isEmpty() ? QStringLiteral("/") : current,
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QStringList subFolders;
        while (entries.hasNext()) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            const QString path = current + u'/' + info.fileName();
            if (info.isDir()) {
                if (includeSubFolders) subFolders.append(path);
            } else if (isScannedPageName(info.fileName())) {
                found.append(path);
            }
        }
        // Scanned in listing order: the last pushed is taken first.
        for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it) pending.append(*it);
    }
    return found;
}

int ScanFolderInto(FileList& list, const QString& folder, bool includeSubFolders) {
    return list.addAll(ScanFolder(folder, includeSubFolders));
}

bool checkScanFolder(const QString& folderText, UserInteraction& ui) {
    if (!folderText.isEmpty() && QFileInfo(folderText).isDir()) return true;
    ui.notify(MessageIcon::Warning,
              QStringLiteral("The folder ") + folderText + QStringLiteral(" does not exist!"));
    return false;
}

}  // namespace selvane

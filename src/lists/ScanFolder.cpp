/*
 * Collects the page files of a folder tree. ScanFolderForPages walks the tree with a stack of
 * folders still to scan and looks at each entry with lstat on its native bytes. Each entry becomes
 * a folder to scan, a page, a refusal line or nothing. ScanFolder keeps only the pages, and
 * ScanFolderInto adds them to a FileList and passes the refusal lines on. checkScanFolder is the
 * separate check that the add-folder dialog makes before a scan.
 */
#include "lists/ScanFolder.h"

#include "base/ContentFileNames.h"
#include "base/FolderNames.h"
#include "base/UserInteraction.h"
#include "lists/FileList.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace selvane {

using namespace Qt::StringLiterals;

namespace {

QString withoutOneTrailingSeparator(QString folder) {
    // Only one separator is dropped: "/a/b//" becomes "/a/b/", and "/" becomes empty, which the
    // scan turns back into "/" where it needs a path.
    if (folder.endsWith(u'/')
#ifdef Q_OS_WIN
        || folder.endsWith(u'\\')
#endif
    ) {
        folder.chop(1);
    }
    return folder;
}

QString canonicalOf(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

bool isInside(const QString& canonicalPath, const QString& canonicalRoot) {
    // Both paths must already be canonical. The added "/" keeps "/srv/web2/p.html" from counting
    // as inside "/srv/web", and the root "/" is tested alone because adding "/" to it would ask
    // for "//".
    if (canonicalRoot == u"/") return canonicalPath.startsWith(u'/');
    return canonicalPath.startsWith(canonicalRoot + u'/');
}

}  // namespace

bool isScannedPageName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return false;
    // The extension runs from the last dot, dot included, so "a.tar.HTML" gives ".html". A name
    // without a dot is never a page, and the comparison uses the current locale's lower case.
    const QString extension = QLocale().toLower(fileName.mid(dot));
    return extension == QLatin1String(".htm") || extension == QLatin1String(".html") ||
           extension == QLatin1String(".shtm") || extension == QLatin1String(".shtml") ||
           extension == QLatin1String(".php") || extension == QLatin1String(".asp") ||
           extension == QLatin1String(".aspx");
}

FolderScan ScanFolderForPages(const QString& folder, bool includeSubFolders) {
    FolderScan scan;
    const QString root = withoutOneTrailingSeparator(folder);
    // For the folder "/" the root is empty, so the joined paths read "/name", while rootText keeps
    // "/" for resolving and for messages.
    const QString rootText = root.isEmpty() ? QStringLiteral("/") : root;
    const QString canonicalRoot = canonicalOf(rootText);
    // A folder that does not exist or cannot be resolved gives an empty scan with no refusal line.
    if (canonicalRoot.isEmpty()) return scan;

    // A list of folders still to scan rather than recursion: trees of any depth
    // must not exhaust the stack. Links to folders are never followed, so the
    // scan stays inside the chosen folder and ends on every tree.
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        const std::optional<QList<QByteArray>> names = listFolderNames(QFile::encodeName(current));
        // A folder that cannot be listed is passed over without a refusal line.
        if (!names) continue;

        QStringList subFolders;
        for (const QByteArray& raw : *names) {
            const QString name = QFile::decodeName(raw);
            const QString path = current + u'/' + name;
            struct stat status {};
            // The path for lstat is joined from the raw bytes rather than re-encoded from the
            // decoded name, so it reaches the name as it is on disk even when that is not valid
            // UTF-8.
            const QByteArray nativePath = QFile::encodeName(current) + '/' + raw;
            // lstat does not follow links, so a link to a folder is reported as a link and never
            // enters the folder branch. An entry that has gone since the listing is skipped.
            if (::lstat(nativePath.constData(), &status) != 0) continue;

            if (S_ISDIR(status.st_mode)) {
                if (!includeSubFolders) continue;
                if (!isFaithfulName(raw)) {
                    scan.refused.append(QStringLiteral("The name of the folder %1/%2 is not valid UTF-8, so its pages "
                                                       "have not been looked at. Please rename it.")
                                            .arg(current, readableName(raw)));
                    continue;
                }
                subFolders.append(path);
                continue;
            }
            if (!isScannedPageName(name)) continue;
            if (!isFaithfulName(raw)) {
                scan.refused.append(QStringLiteral("The name of the file %1/%2 is not valid UTF-8, so the page has "
                                                   "been left as it is. Please rename it.")
                                        .arg(current, readableName(raw)));
                continue;
            }
            if (S_ISLNK(status.st_mode)) {
                // A link is followed only to a page inside the chosen folder,
                // which is then listed by its own name.
                const QString target = canonicalOf(path);
                // A dangling link, or one to anything but a regular file, is dropped without a
                // refusal line.
                if (target.isEmpty() || !QFileInfo(target).isFile()) continue;
                if (!isInside(target, canonicalRoot)) {
                    scan.refused.append(QStringLiteral("The file %1 is a link to %2, outside the folder %3, so it "
                                                       "has been left as it is.")
                                            .arg(path, target, rootText));
                    continue;
                }
                // The target is listed under the root as the caller spelled it. With the root
                // "/home/u/site" resolving to "/real/site", the target "/real/site/a/p.html" is
                // listed as "/home/u/site/a/p.html". With the canonical root "/", the target is
                // kept whole after the empty root.
                scan.pages.append(root + target.mid(canonicalRoot == u"/" ? 0 : canonicalRoot.size()));
                continue;
            }
            // Content files of stand-alone logins hold a page's text: not pages.
            if (S_ISREG(status.st_mode) && !IsStandaloneContentFile(path)) scan.pages.append(path);
        }
        // Scanned in listing order: the last pushed is taken first.
        for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it) pending.append(*it);
    }
    // A link and its target, or two links to one page, can give the same path, and only the first
    // of each path is kept.
    scan.pages.removeDuplicates();
    return scan;
}

QStringList ScanFolder(const QString& folder, bool includeSubFolders) {
    return ScanFolderForPages(folder, includeSubFolders).pages;
}

int ScanFolderInto(FileList& list, const QString& folder, bool includeSubFolders, QStringList* refused) {
    const FolderScan scan = ScanFolderForPages(folder, includeSubFolders);
    // The refusal lines are passed on even when the list takes none of the pages.
    if (refused != nullptr) refused->append(scan.refused);
    return list.addPages(scan.pages);
}

bool checkScanFolder(const QString& folderText, UserInteraction& ui) {
    // Empty text fails without a look at the disk, and a path that names a file rather than a
    // folder also fails.
    if (!folderText.isEmpty() && QFileInfo(folderText).isDir()) return true;
    ui.notify(MessageIcon::Warning,
              QStringLiteral("The folder ") + folderText + QStringLiteral(" does not exist!"));
    return false;
}

}  // namespace selvane

/*
 * Chooses the files a command-line job works on and says why the others are left. selectNamedPages
 * and selectProjectPages fill a FileList from folder scans (ScanFolderInto) and from single files
 * checked by addFile, so every refused file gets a "<path>: <reason>" line in passedOver. After a
 * lock job, pagesNotDone combines the done set and the standing answers recorded by CliInteraction
 * into one reason for each page left over. collectPages, collectProtectedSiteFiles and
 * collectNamedFiles gather pages and protected site files for reading commands, handing every list
 * they build to noteTerminalNames.
 */
#include "cli/CliPages.h"

#include "cli/CliInteraction.h"
#include "cli/TerminalText.h"
#include "engine/SiteFile.h"
#include "engine/Backup.h"
#include "jobs/LockJob.h"
#include "lists/FileList.h"
#include "lists/ScanFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace selvane::cli {

namespace {

// Why a named file is not locked, or an empty text when it is a page to lock.
QString reasonToPassOver(const QFileInfo& info) {
    // The checks run in order, so a missing path says "not found" rather than failing a later
    // test, and a folder named in a project's list says "not a file".
    if (!info.exists()) return QStringLiteral("not found");
    if (!info.isFile()) return QStringLiteral("not a file");
    // The backup test comes before the page test, so a backup copy gets this reason whatever its
    // extension; the suffix is matched in any letter case.
    if (info.fileName().endsWith(QLatin1String(kBackupSuffix), Qt::CaseInsensitive)) {
        return QStringLiteral("a backup copy, never locked (\"unlock\" puts it back over its page)");
    }
    if (!isLockablePage(info.fileName())) {
        return QStringLiteral("not a page (only .htm, .html, .shtm, .shtml, .php, .asp and .aspx "
                              "files are locked)");
    }
    // An empty text is the sign to lock the file; addFile tests only isEmpty.
    return {};
}

void addFile(FileList& list, QStringList& passedOver, const QString& path) {
    const QFileInfo info(path);
    const QString reason = reasonToPassOver(info);
    if (reason.isEmpty()) {
        // The absolute path goes into the list, matching the absolute paths the folder scans add.
        list.addPage(info.absoluteFilePath());
    } else {
        // The reason line keeps the path as it was given, not the absolute one.
        passedOver.append(path + QStringLiteral(": ") + reason);
    }
}

}  // namespace

bool isLockablePage(const QString& path) {
    static const QStringList kExtensions{QStringLiteral("htm"),  QStringLiteral("html"),
                                         QStringLiteral("shtm"), QStringLiteral("shtml"),
                                         QStringLiteral("php"),  QStringLiteral("asp"),
                                         QStringLiteral("aspx")};
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so a dot in a folder name never counts: "a.b/page.HTML"
    // gives "html" and is lockable, "archive.tar.php" gives "php", and a name without a dot (dot
    // is -1) is never lockable.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && kExtensions.contains(name.mid(dot + 1).toLower());
}

PageSelection selectNamedPages(const QStringList& arguments) {
    FileList list;
    PageSelection selection;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            // The scan adds its own refusals to passedOver.
            ScanFolderInto(list, info.absoluteFilePath(), true, &selection.passedOver);
        } else {
            addFile(list, selection.passedOver, argument);
        }
    }
    // The pages are read from the list once, after all arguments, so their order is the list's and
    // not the order of the arguments.
    selection.pages = list.paths();
    return selection;
}

PageSelection selectProjectPages(const QStringList& files) {
    FileList list;
    PageSelection selection;
    for (const QString& file : files) addFile(list, selection.passedOver, file);
    selection.pages = list.paths();
    return selection;
}

QStringList pagesNotDone(const QStringList& pages, const QSet<QString>& done,
                         const QHash<QString, IfLocked>& lockedBeforeAnswers, bool stopped) {
    // Cancelling the question for an HTML page ends the job; for a server page
    // it passes over that page only.
    QString stoppedAt;
    // Only a Stop on an HTML page ends the job, so stoppedAt is the first such page in the job's
    // order; a Stop on a server page leaves stoppedAt alone.
    if (stopped) {
        for (const QString& page : pages) {
            if (lockedBeforeAnswers.value(page, IfLocked::Ask) == IfLocked::Stop &&
                protectorFor(page) == PageProtector::Html) {
                stoppedAt = page;
                break;
            }
        }
    }
    QStringList lines;
    // Stays true until the stopped page is passed; every later page that was not done is then
    // reported as not reached.
    bool reached = true;
    for (const QString& page : pages) {
        // Done pages get no line at all.
        if (done.contains(page)) continue;
        QString reason;
        if (!reached) {
            reason = QStringLiteral("not reached: the job stopped at ") + stoppedAt;
        } else if (lockedBeforeAnswers.contains(page)) {
            switch (lockedBeforeAnswers.value(page)) {
                case IfLocked::Relock:
                    reason = QStringLiteral("locked before, and not restored from its backup");
                    break;
                case IfLocked::Skip:
                    reason = QStringLiteral("skipped: locked before (--if-locked relock locks it again)");
                    break;
                case IfLocked::Stop:
                case IfLocked::Ask:
                    reason = QStringLiteral("locked before; left as it is");
                    break;
            }
        } else {
            // A page neither done nor asked about failed for a reason already given through a
            // message.
            reason = QStringLiteral("not locked (see the message above)");
        }
        // The stopped page keeps its own reason and gets the suffix; only after it does reached
        // turn false.
        if (page == stoppedAt) {
            reason += QStringLiteral("; the job stopped here");
            reached = false;
        }
        lines.append(page + QStringLiteral(": ") + reason);
    }
    return lines;
}

// Pages named on the command line: a folder brings its pages and those of its
// sub-folders; the list is sorted and free of duplicates as the wizard keeps it.
// Pages a folder scan cannot list are named in `refused`.
QStringList collectPages(const QStringList& arguments, QStringList& refused) {
    // Unlike selectNamedPages, no reason is asked: a named file goes into the list whatever it is,
    // and only the folder scans fill refused.
    FileList list;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            ScanFolderInto(list, info.absoluteFilePath(), true, &refused);
        } else {
            list.addPage(info.absoluteFilePath());
        }
    }
    // Both the arguments as typed and the collected absolute paths are noted.
    noteTerminalNames(arguments);
    noteTerminalNames(list.paths());
    return list.paths();
}

QStringList collectNamedFiles(const QStringList& arguments, QStringList& refused) {
    QStringList files = collectPages(arguments, refused);
    // The pages are passed in so a site file already among them is not added a second time.
    files += collectProtectedSiteFiles(arguments, files);
    return files;
}

// The protected site files below the folders among the arguments (a file
// named by itself is checked whatever it is). Links are not followed.
QStringList collectProtectedSiteFiles(const QStringList& arguments, const QStringList& pages) {
    QStringList files;
    // Seeded with the pages so the walk below skips them.
    QSet<QString> seen(pages.cbegin(), pages.cend());
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        // Files named by themselves and links to folders are not walked; a named file is already
        // among the pages collectPages returned.
        if (!info.isDir() || info.isSymLink()) continue;
        // Hidden files are included and links are not followed at any depth.
        QDirIterator it(info.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (seen.contains(path)) continue;
            QFile file(path);
            // Entries that are not plain files, are links, or cannot be opened for reading are
            // passed over without a message.
            if (!it.fileInfo().isFile() || it.fileInfo().isSymLink() || !file.open(QIODevice::ReadOnly)) continue;
            // Only the first sizeof kSiteFileFormatName bytes are read; a shorter file just gives
            // fewer bytes to the check.
            if (IsProtectedSiteFile(file.read(qint64(sizeof kSiteFileFormatName)))) {
                files.append(path);
                seen.insert(path);
            }
        }
    }
    // Sorted on their own: collectNamedFiles appends them after the pages, so its result is pages
    // first, then site files.
    files.sort();
    noteTerminalNames(files);
    return files;
}

}  // namespace selvane::cli

#include "jobs/UnlockJob.h"

#include "base/FileIo.h"
#include "base/FolderLock.h"
#include "base/FolderSet.h"
#include "engine/Backup.h"
#include "engine/EncryptHtml.h"
#include "engine/PageDecoding.h"
#include "engine/StandaloneLogin.h"
#include "jobs/JobGuard.h"
#include "jobs/LockJob.h"
#include "server/ProtectPhp.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>

namespace selvane {

namespace {

// The sorted file names of each folder a job works in, listed on first use, so
// that finding the content files of every page costs one listing per folder;
// and the folders whose new names are made durable once, at the job's end.
class FolderListings {
public:
    FolderListings() = default;
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;
    ~FolderListings() { syncFolders(); }

    void syncFolders() {
        for (const QString& page : m_toSync.files()) (void)syncFolderOf(page);
        m_toSync.clear();
    }

    const QStringList& namesBeside(const QString& pagePath) {
        const QString folder = QFileInfo(pagePath).absolutePath();
        auto it = m_names.find(folder);
        if (it == m_names.end()) it = m_names.insert(folder, SortedFolderFileNames(folder));
        return *it;
    }
    void syncLater(const QString& pagePath) { m_toSync.add(pagePath); }

private:
    QHash<QString, QStringList> m_names;
    FolderSet m_toSync;
};

Result<void> unlockPage(const QString& pagePath, const QString& backupPath, FolderListings* listings);

}  // namespace

bool IsLockedPageFile(const QByteArray& fileBytes) {
    // Without a byte-order mark the marks are looked for in the bytes themselves.
    const QByteArray decoded = HasByteOrderMark(fileBytes) ? DecodePageBytes(fileBytes) : fileBytes;
    QByteArrayView text(decoded);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    return IsLockedBefore(text) || IsServerPageProtected(fileBytes);
}

Result<void> UnlockPage(const QString& pagePath, const QString& backupPath) {
    return unlockPage(pagePath, backupPath, nullptr);
}

namespace {

Error changedWhileRestoring(const QString& pagePath) {
    return Error{RestoreErrorText(pagePath, QStringLiteral("The file was changed by another program while "
                                                           "it was being restored; it has been left as it is."))};
}

Result<void> unlockPage(const QString& pagePath, const QString& backupPath, FolderListings* listings) {
    const BackupPair pair{pagePath, backupPath};
    // The backup's bytes are read only when it has to be copied.
    Result<FileSnapshot> backup = ReadBackup(pair, false);
    if (!backup) return backup.error();

    FileFault fault = FileFault::None;
    const Result<FileSnapshot> page = readFileSnapshot(pagePath, &fault);
    // A backup with other names is another file's name as well: copied or
    // moved over the page, that file's text (perhaps nobody's to read) would
    // be served as the page. A lock stopped before the page was replaced
    // leaves the page itself as the one other name; that case goes on below.
    const bool otherNameIsPage = fault == FileFault::None && backup->linkCount == 2 &&
                                 sameFile(page->stamp, backup->stamp);
    if (backup->linkCount > 1 && !otherNameIsPage) {
        return Error{RestoreErrorText(pagePath, QStringLiteral("The backup file %1 has %2 names (hard links), so it "
                                                               "is not put back: it may be another file. Both "
                                                               "files have been kept.")
                                                    .arg(backupPath)
                                                    .arg(backup->linkCount))};
    }
    WriteOptions options;
    switch (fault) {
        case FileFault::None:
            // Only a locked page is put back: over a page that was never
            // locked, or was edited since, a backup would bring back older text.
            if (!IsLockedPageFile(page->bytes)) {
                return Error{QStringLiteral("The file %1 is not locked, so it has not been restored: its "
                                            "backup would replace newer text. Both files have been kept.")
                                 .arg(pagePath)};
            }
            if (!(page->owner.mode & 0200)) {
                return Error{RestoreErrorText(pagePath, QStringLiteral("The file is read-only."))};
            }
            options.expected = page->stamp;
            options.owner = page->owner;
            break;
        case FileFault::Missing:
            // A locked page that was deleted comes back with the backup's owner and mode.
            options.expectAbsent = true;
            options.owner = backup->owner;
            break;
        case FileFault::Link:
            return Error{RestoreErrorText(
                pagePath, QStringLiteral("The file is a symbolic link; a page is never written through a link."))};
        default:
            return Error{RestoreErrorText(pagePath, page.errorMessage())};
    }

    // The backup itself becomes the page again: one rename, which a crash
    // either did or did not do, and the backup's bytes are on disk since the
    // page was locked. A backup the system will not move is copied instead.
    FileFault moveFault = FileFault::None;
    const Result<FileStamp> moved = moveFileOver(backupPath, backup->stamp, pagePath, options, &moveFault);
    if (!moved && moveFault == FileFault::Changed) return changedWhileRestoring(pagePath);
    if (moveFault != FileFault::None) {
        backup = ReadBackup(pair);
        if (!backup) return backup.error();
        // The backup goes only once the restored page is safely on disk.
        options.syncFolder = true;
        FileFault writeFault = FileFault::None;
        const Result<FileStamp> written = writeFileAtomically(pagePath, backup->bytes, options, &writeFault);
        if (!written) {
            if (writeFault == FileFault::Changed) return changedWhileRestoring(pagePath);
            return Error{RestoreErrorText(pagePath, written.errorMessage())};
        }
        (void)removeFile(backupPath, backup->stamp);  // a backup that stays does no harm
    } else if (listings) {
        listings->syncLater(pagePath);
    } else {
        (void)syncFolderOf(pagePath);
    }
    // The page is whole again: content files of its stand-alone logins would
    // only leave its unprotected text on the server.
    if (listings) {
        RemoveStandaloneContentFiles(pagePath, listings->namesBeside(pagePath));
    } else {
        RemoveStandaloneContentFiles(pagePath);
    }
    return {};
}

}  // namespace

Result<UnlockJobResult> RunUnlockJob(const QStringList& files, UserInteraction& ui) {
    const JobGuard guard;
    if (!guard.acquired()) {
        return Error{QStringLiteral("A job is running already.")};
    }
    Result<FolderLocks> acquired = FolderLocks::acquire(files, ui);
    if (!acquired) return acquired.error();
    // Let go before the closing message, which a window may leave open.
    std::optional<FolderLocks> folders = std::move(acquired).value();

    // Content files of stand-alone logins are not pages: un-locking their page
    // removes them. They are told apart before any page is put back.
    QStringList pages;
    for (const QString& path : files) {
        if (!IsStandaloneContentFile(path)) pages.append(path);
    }

    UnlockJobResult result;
    FolderListings listings;
    bool showErrors = true;
    const auto total = static_cast<int>(pages.size());
    ui.progressBegin(0, total);
    for (int i = 0; i < total; ++i) {
        if (ui.stopRequested()) {
            result.cancelled = true;
            result.notReached = total - i;
            break;
        }
        const QString& path = pages[i];
        ui.progressPage(i, path);
        const BackupPair pair = BackupPairFor(path);
        const Result<void> restored = unlockPage(pair.pagePath, pair.backupPath, &listings);
        if (restored) {
            result.rows.append(lockedFileRowFor(pair.pagePath));
            ui.pageDone(pair.pagePath);
            ++result.count;
            continue;
        }
        ++result.failures;
        if (!showErrors) continue;
        const RestoreErrorReply reply = ui.reportRestoreError(restored.errorMessage());
        if (reply.doNotPopupAgain) showErrors = false;
        if (reply.cancelRestore) {
            result.cancelled = true;
            result.notReached = total - i - 1;
            break;
        }
    }
    listings.syncFolders();
    ui.progressEnd();
    folders.reset();
    QString closing = QString::number(result.count) + QStringLiteral(" file(s) have been restored.");
    if (result.cancelled) closing += QStringLiteral("\r\n") + CancelledJobNote(result.notReached, QStringLiteral("locked"));
    ui.notify(MessageIcon::Information, closing);
    return result;
}

bool UnlockSelectedRow(LockedFileRows& rows, int selectedRow, UserInteraction& ui) {
    if (selectedRow < 0 || selectedRow >= rows.size()) return false;
    const QString page = rows[selectedRow].fullPath();
    const Result<FolderLocks> folders = FolderLocks::acquire({page}, ui);
    if (!folders) {
        ui.notify(MessageIcon::Error, folders.errorMessage());
        return false;
    }
    const Result<void> restored = UnlockPage(page, BackupPathOf(page));
    if (!restored) {
        ui.notify(MessageIcon::Error, restored.errorMessage());
        return false;
    }
    rows.removeAt(selectedRow);
    return true;
}

bool UnlockAllRows(LockedFileRows& rows, UserInteraction& ui) {
    QStringList pages;
    for (const LockedFileRow& row : rows) pages.append(row.fullPath());
    const Result<FolderLocks> folders = FolderLocks::acquire(pages, ui);
    if (!folders) {
        ui.notify(MessageIcon::Error, folders.errorMessage());
        return false;
    }
    FolderListings listings;
    const auto total = static_cast<int>(rows.size());
    ui.progressBegin(0, total);
    // Stopped, the rows before `done` are restored and leave the list; a failure
    // keeps every row.
    const auto finish = [&rows, &ui, total](int done, const QString& problem) {
        ui.progressEnd();
        if (problem.isEmpty()) rows.remove(0, done);
        if (!problem.isEmpty()) ui.notify(MessageIcon::Error, problem);
        QString closing = QString::number(done) + QStringLiteral(" file(s) have been restored.");
        const bool whole = done == total;
        if (!whole && problem.isEmpty()) {
            closing += QStringLiteral("\r\n") + CancelledJobNote(total - done, QStringLiteral("locked"));
        }
        ui.notify(MessageIcon::Information, closing);
        return whole;
    };
    for (int i = 0; i < total; ++i) {
        if (ui.stopRequested()) return finish(i, {});
        const QString page = rows[i].fullPath();
        ui.progressPage(i, page);
        const Result<void> restored = unlockPage(page, BackupPathOf(page), &listings);
        if (!restored) return finish(i, restored.errorMessage());
    }
    return finish(total, {});
}

}  // namespace selvane

#include "engine/PageCommit.h"

namespace selvane {

QString ChangedWhileLockingText() {
    return QStringLiteral("The file was changed by another program while it was being locked, so it "
                          "has been left as it is. Please lock it again.");
}

Result<FileSnapshot> ReadPageToLock(const QString& path, FileFault* fault) {
    Result<FileSnapshot> page = readFileSnapshot(path, fault);
    switch (*fault) {
        case FileFault::None:
            break;
        case FileFault::Link:
            return Error{QStringLiteral("The file is a symbolic link. Pages are never locked through a link: "
                                       "lock the file it points to, in its own folder.")};
        case FileFault::NotAFile:
            return Error{QStringLiteral("It is not a regular file.")};
        default:
            return page;
    }
    // Replacing one name of a file with several would leave the unprotected
    // text readable under the others, perhaps on the web server.
    if (page->linkCount > 1) {
        *fault = FileFault::Failed;
        return Error{QStringLiteral("The file has %1 names (hard links). Locking gives this name a new file "
                                    "and would leave the unprotected text under the other names, so it has not "
                                    "been locked. Remove the other names (or copy the file) and lock it again.")
                         .arg(page->linkCount)};
    }
    return page;
}

std::optional<CommitFailure> CommitLockedPage(const LockedPagePlan& plan) {
    // Written files get the page's owner, group and mode: a backup or content
    // file is never readable by more people than the page itself.
    std::optional<FileOwner> owner;
    if (plan.page) owner = plan.page->owner;

    std::optional<FileStamp> backupWritten;
    std::optional<FileStamp> contentWritten;
    const auto undo = [&](CommitFailure failure) {
        if (backupWritten) (void)removeFile(plan.backupPath, backupWritten);
        if (contentWritten) (void)removeFile(plan.contentFilePath, contentWritten);
        return failure;
    };

    WriteOptions companion;
    companion.owner = owner;
    companion.syncFolder = false;
    if (plan.backup) {
        const Result<FileStamp> written = writeFileAtomically(plan.backupPath, *plan.backup, companion);
        if (!written) return CommitFailure{CommitFailure::Step::Backup, written.errorMessage()};
        backupWritten = *written;
    }
    if (plan.contentFile) {
        const bool existed = currentStamp(plan.contentFilePath).has_value();
        const Result<FileStamp> written = writeFileAtomically(plan.contentFilePath, *plan.contentFile, companion);
        if (!written) return undo(CommitFailure{CommitFailure::Step::ContentFile, written.errorMessage()});
        // A content file of an earlier lock in this run holds the same page.
        if (!existed) contentWritten = *written;
    }
    // The page is replaced only once its original is safely on disk: a crash
    // must not keep the new page and lose the new backup.
    if (backupWritten || contentWritten) {
        if (const Result<void> synced = syncFolderOf(plan.pagePath); !synced) {
            return undo(CommitFailure{CommitFailure::Step::Backup, synced.errorMessage()});
        }
    }

    WriteOptions pageOptions;
    pageOptions.owner = owner;
    if (plan.page) {
        pageOptions.expected = plan.page->stamp;
    } else {
        pageOptions.expectAbsent = true;
    }
    // Losing the new name in a crash brings back the old page, which is safe.
    pageOptions.syncFolder = false;
    FileFault fault = FileFault::None;
    const Result<FileStamp> written =
        plan.lockedPageBlocks ? writeFileAtomically(plan.pagePath, plan.lockedPageBlocks, pageOptions, &fault)
                              : writeFileAtomically(plan.pagePath, plan.lockedPage, pageOptions, &fault);
    if (!written) {
        if (fault == FileFault::Changed) {
            return undo(CommitFailure{CommitFailure::Step::Page, ChangedWhileLockingText(), true});
        }
        return undo(CommitFailure{CommitFailure::Step::Page, written.errorMessage()});
    }
    return std::nullopt;
}

}  // namespace selvane

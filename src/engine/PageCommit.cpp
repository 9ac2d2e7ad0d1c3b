#include "engine/PageCommit.h"

#include "base/FolderSet.h"
#include "engine/Backup.h"

#include <QList>

namespace selvane {

namespace {

// Enough waiting for one commit: the syncs are then shared by many pages,
// and the temporary files of one batch stay few.
constexpr int kBatchPages = 64;
constexpr qint64 kBatchBytes = 64 * 1024 * 1024;


// Why writing the page failed: another program changed it, or the system refused.
CommitFailure pageFailure(FileFault fault, const QString& reason) {
    if (fault == FileFault::Changed) return CommitFailure{CommitFailure::Step::Page, ChangedWhileLockingText(), true};
    return CommitFailure{CommitFailure::Step::Page, reason, false, fault == FileFault::Denied};
}

}  // namespace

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
    // text readable under the others, perhaps on the web server. Its own
    // backup as the only other name holds what the page holds.
    const auto otherNameIsBackup = [&]() {
        const std::optional<FileStamp> backup = currentStamp(BackupPathOf(path));
        return page->linkCount == 2 && backup && sameFile(*backup, page->stamp);
    };
    if (page->linkCount > 1 && !otherNameIsBackup()) {
        *fault = FileFault::Failed;
        return Error{QStringLiteral("The file has %1 names (hard links). Locking gives this name a new file "
                                    "and would leave the unprotected text under the other names, so it has not "
                                    "been locked. Remove the other names (or copy the file) and lock it again.")
                         .arg(page->linkCount)};
    }
    return page;
}

struct PageCommitBatch::Entry {
    QString pagePath;
    QString backupPath;
    QString contentPath;
    std::optional<StagedFile> content;
    std::optional<StagedFile> page;
    // The backup made as a second name of the page's file.
    std::optional<FileStamp> linkedBackup;
    bool contentExisted = false;
    // Files already under their names, taken back when the page fails.
    std::optional<FileStamp> backupWritten;
    std::optional<FileStamp> contentWritten;
    std::optional<CommitFailure> failure;
    Done done;
    std::vector<std::function<void(bool)>> then;

    void fail(CommitFailure why) {
        if (failure) return;
        failure = std::move(why);
        content.reset();
        page.reset();
        if (linkedBackup) {
            // Only the second name goes: the file is the page's own.
            const std::optional<FileStamp> now = currentStamp(backupPath);
            if (now && sameFile(*now, *linkedBackup)) (void)removeFile(backupPath, now);
        }
        if (backupWritten) (void)removeFile(backupPath, backupWritten);
        if (contentWritten) (void)removeFile(contentPath, contentWritten);
    }
};

PageCommitBatch::PageCommitBatch(Sync sync) : m_sync(sync) {}

PageCommitBatch::~PageCommitBatch() {
    for (Entry& entry : m_entries) {
        entry.fail(CommitFailure{CommitFailure::Step::Page, QStringLiteral("The job ended before the page was written.")});
    }
}

int PageCommitBatch::size() const {
    return static_cast<int>(m_entries.size());
}

bool PageCommitBatch::full() const {
    return size() >= kBatchPages || m_bytes >= kBatchBytes;
}

bool PageCommitBatch::holds(const QString& path) const {
    for (const Entry& entry : m_entries) {
        if (entry.pagePath == path || entry.backupPath == path || entry.contentPath == path) return true;
    }
    return false;
}

bool PageCommitBatch::add(const LockedPagePlan& plan, Done done) {
    Entry entry;
    entry.pagePath = plan.pagePath;
    entry.done = std::move(done);

    // Written files get the page's owner, group and mode: a backup or content
    // file is never readable by more people than the page itself.
    std::optional<FileOwner> owner = plan.owner;
    if (!owner && plan.page) owner = plan.page->owner;
    WriteOptions options;
    options.owner = owner;
    options.syncFolder = false;
    options.syncData = m_sync == Sync::EachFile;
    std::optional<FileStamp> pageStamp;
    if (plan.page) pageStamp = plan.page->stamp;

    const auto endNow = [&](CommitFailure failure) {
        entry.fail(std::move(failure));
        finish(entry);
        return false;
    };

    if (plan.backup) {
        entry.backupPath = plan.backupPath;
        bool named = false;
        if (plan.backupIsPage && plan.page) {
            const std::optional<FileStamp> existing = currentStamp(plan.backupPath);
            if (existing && sameFile(*existing, plan.page->stamp)) {
                // A lock stopped before the page was replaced left the page's
                // own file as its backup: it holds the very bytes.
                named = true;
            } else if (!existing) {
                FileFault fault = FileFault::None;
                const Result<FileStamp> linked = linkFile(plan.pagePath, *pageStamp, plan.backupPath, &fault);
                if (linked) {
                    entry.linkedBackup = *linked;
                    pageStamp = *linked;  // a new name changes the file's change time
                    named = true;
                } else if (fault == FileFault::Changed) {
                    return endNow(pageFailure(fault, linked.errorMessage()));
                }
                // Without hard links on this file system, the backup is a copy.
            }
        }
        if (!named) {
            // A copy of the original gets its name at once, synced: no hidden
            // copy of the unprotected text waits for the commit, where a crash
            // would leave it behind.
            WriteOptions copy = options;
            copy.syncData = true;
            FileFault fault = FileFault::None;
            Result<StagedFile> staged = stageFile(plan.backupPath, *plan.backup, copy, &fault);
            const auto backupFailure = [&fault](const QString& reason) {
                return CommitFailure{CommitFailure::Step::Backup, reason, false, fault == FileFault::Denied};
            };
            if (!staged) return endNow(backupFailure(staged.errorMessage()));
            const Result<FileStamp> written = publishStagedFile(staged.value(), &fault);
            if (!written) return endNow(backupFailure(written.errorMessage()));
            entry.backupWritten = *written;
        }
    }
    if (plan.contentFileBlocks) {
        entry.contentPath = plan.contentFilePath;
        entry.contentExisted = currentStamp(plan.contentFilePath).has_value();
        FileFault fault = FileFault::None;
        Result<StagedFile> staged = stageFile(plan.contentFilePath, plan.contentFileBlocks, options, &fault);
        if (!staged) {
            return endNow(CommitFailure{CommitFailure::Step::ContentFile, staged.errorMessage(), false,
                                        fault == FileFault::Denied});
        }
        m_bytes += staged->size();
        entry.content = std::move(staged).value();
    }

    WriteOptions pageOptions = options;
    pageOptions.sourcePath = plan.sourcePath;
    pageOptions.sourceStamp = plan.sourceStamp;
    if (pageStamp) {
        pageOptions.expected = pageStamp;
    } else {
        pageOptions.expectAbsent = true;
    }
    FileFault fault = FileFault::None;
    Result<StagedFile> staged = plan.lockedPageBlocks
                                    ? stageFile(plan.pagePath, plan.lockedPageBlocks, pageOptions, &fault)
                                    : stageFile(plan.pagePath, plan.lockedPage, pageOptions, &fault);
    if (!staged) return endNow(pageFailure(fault, staged.errorMessage()));
    m_bytes += staged->size();
    entry.page = std::move(staged).value();
    m_entries.push_back(std::move(entry));
    return true;
}

void PageCommitBatch::thenForLast(std::function<void(bool locked)> then) {
    if (!m_entries.empty()) m_entries.back().then.push_back(std::move(then));
}

void PageCommitBatch::syncFolders(const FolderSet& folders, std::vector<Entry>& entries) {
    for (const QString& file : folders.files()) {
        const Result<void> synced = syncFolderOf(file);
        if (synced) continue;
        for (Entry& entry : entries) {
            if (FolderSet::folderOf(entry.pagePath) == FolderSet::folderOf(file)) {
                entry.fail(CommitFailure{CommitFailure::Step::Backup, synced.errorMessage()});
            }
        }
    }
}

void PageCommitBatch::finish(Entry& entry) {
    if (entry.done) entry.done(entry.failure);
    for (const auto& then : entry.then) then(!entry.failure.has_value());
}

void PageCommitBatch::commit() {
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    m_bytes = 0;
    if (entries.empty()) return;

    // 1. Every temporary file's bytes and every backup name made so far are
    //    on disk before any name changes.
    if (m_sync == Sync::FileSystem) {
        QList<quint64> devices;
        for (Entry& entry : entries) {
            const std::optional<quint64> device = folderDeviceOf(entry.pagePath);
            if (device && devices.contains(*device)) continue;
            if (device) devices.append(*device);
            if (const Result<void> synced = syncFileSystemOf(entry.pagePath); !synced) {
                for (Entry& other : entries) {
                    if (folderDeviceOf(other.pagePath) == device) {
                        other.fail(CommitFailure{CommitFailure::Step::Backup, synced.errorMessage()});
                    }
                }
            }
        }
    } else {
        // Each file was synced as it was written; the backups' names remain.
        FolderSet named;
        for (Entry& entry : entries) {
            if (entry.linkedBackup || entry.backupWritten) named.add(entry.pagePath);
        }
        syncFolders(named, entries);
    }

    // 2. Content files get their names, made durable before any page leads
    //    to them.
    FolderSet companions;
    for (Entry& entry : entries) {
        if (entry.failure) continue;
        if (entry.content) {
            const Result<FileStamp> written = publishStagedFile(*entry.content);
            entry.content.reset();
            if (!written) {
                entry.fail(CommitFailure{CommitFailure::Step::ContentFile, written.errorMessage()});
                continue;
            }
            // A content file of an earlier lock in this run holds the same page.
            if (!entry.contentExisted) entry.contentWritten = *written;
        }
        if (entry.contentWritten) companions.add(entry.pagePath);
    }
    syncFolders(companions, entries);

    // 3. The pages, each only while it still holds the bytes that were read.
    FolderSet pages;
    for (Entry& entry : entries) {
        if (entry.failure) continue;
        FileFault fault = FileFault::None;
        const Result<FileStamp> written = publishStagedFile(*entry.page, &fault);
        entry.page.reset();
        if (!written) {
            entry.fail(pageFailure(fault, written.errorMessage()));
            continue;
        }
        pages.add(entry.pagePath);
    }
    // The job's work survives a crash. Losing a new name would only bring
    // back the old page with its backup beside it, which is safe, so a
    // failure here fails no page.
    for (const QString& file : pages.files()) (void)syncFolderOf(file);

    for (Entry& entry : entries) finish(entry);
}

std::optional<CommitFailure> CommitLockedPage(const LockedPagePlan& plan) {
    PageCommitBatch batch(PageCommitBatch::Sync::EachFile);
    std::optional<CommitFailure> result;
    batch.add(plan, [&result](const std::optional<CommitFailure>& failure) { result = failure; });
    batch.commit();
    return result;
}

bool WriteLockedPage(const LockedPagePlan& plan, PageCommitBatch* batch, const PageCommitBatch::Done& done) {
    if (batch != nullptr) return batch->add(plan, done);
    const std::optional<CommitFailure> failure = CommitLockedPage(plan);
    done(failure);
    return !failure;
}

}  // namespace selvane

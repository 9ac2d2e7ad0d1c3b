#pragma once

#include "base/FileIo.h"
#include "base/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace selvane {

class FolderSet;

// Everything that locking one page writes, worked out in memory from the bytes
// that were read. CommitLockedPage then writes it in an order that never loses
// the page: backup and content file first, made durable, then the page, and
// only while it still holds the bytes that were read.
struct LockedPagePlan {
    QString pagePath;
    // The page as it was read: its stamp guards the replace; its owner, group
    // and mode go to every file written. Without one the page does not exist
    // yet (it is made from a chosen backup) and must still not exist.
    std::optional<FileSnapshot> page;
    QByteArray lockedPage;
    // When set, the locked page's bytes, made as they are written (a large
    // page is then never whole in memory); lockedPage is not used.
    ByteBlocks lockedPageBlocks;
    // The bytes that were locked, for the backup; none when no backup is kept
    // or the backup on disk is what was locked.
    std::optional<QByteArray> backup;
    // The backup's bytes are the page's own as read: the page's file itself
    // may become the backup (a second name), with no copy written.
    bool backupIsPage = false;
    QString backupPath;
    // The owner, group and mode of every file written; without it, those of
    // the page as read. A page locked into an output folder takes its
    // source's mode and belongs to whoever runs the job.
    std::optional<FileOwner> owner;
    // The separate content file of a stand-alone login, made as it is written.
    ByteBlocks contentFileBlocks;
    QString contentFilePath;
    // A page locked into an output folder: the source it was made from, as
    // read. The page is written only while the source still has that stamp,
    // as a page locked in place is replaced only while it holds what was read.
    QString sourcePath;
    std::optional<FileStamp> sourceStamp;
};

struct CommitFailure {
    enum class Step { Backup, ContentFile, Page };
    Step step = Step::Page;
    QString reason;
    // The page was changed, replaced or removed by someone else since it was
    // read; nothing has been written.
    bool pageChanged = false;
    // The system refused for want of permission: a read-only file or folder.
    bool denied = false;
};

// Writes the plan. On failure nothing of the plan stays on disk: the page is
// as it was, a backup or content file this call wrote is removed again.
std::optional<CommitFailure> CommitLockedPage(const LockedPagePlan& plan);

// The plans of many pages, written together so that the whole batch costs a
// handful of syncs instead of several per page. When a plan is added, its
// backup gets its name at once: a second name of the page's own file when it
// holds the page's bytes, else a synced copy (so no hidden copy of the
// unprotected text waits for the commit); the locked page and the content file
// are written under temporary names. commit() then makes them durable in an
// order that never loses a page:
//   1. one sync of each file system: every temporary file and backup name,
//   2. content files get their names, then one sync of each of their folders,
//   3. each page is replaced, while it still holds the bytes that were read,
//      then one sync of each folder.
// A crash at any moment leaves every page as it was (its backup perhaps made
// already, holding the same bytes) or locked with its complete backup.
// Temporary files of a crash before step 3 stay behind under hidden names;
// they hold locked pages or content files, never a backup.
class PageCommitBatch {
public:
    // Told how the plan ended: nothing on success, or what failed.
    using Done = std::function<void(const std::optional<CommitFailure>& failure)>;

    // How the files' bytes are made durable: one sync of each file system
    // for the whole batch, or a sync of each file as it is written (for a
    // single page, which then never waits for other programs' writes).
    enum class Sync { FileSystem, EachFile };

    explicit PageCommitBatch(Sync sync = Sync::FileSystem);
    ~PageCommitBatch();  // what was not committed is taken back
    PageCommitBatch(const PageCommitBatch&) = delete;
    PageCommitBatch& operator=(const PageCommitBatch&) = delete;

    // Writes the plan's files under temporary names and returns true: `done`
    // runs at the commit. When that fails, what was written is taken back,
    // `done` runs at once and the result is false.
    bool add(const LockedPagePlan& plan, Done done);
    // One more step for the plan added last, still waiting, after its `done`:
    // told whether the page was locked.
    void thenForLast(std::function<void(bool locked)> then);

    // Plans waiting for the commit.
    int size() const;
    // Whether a plan waiting for the commit writes or replaces this file.
    bool holds(const QString& path) const;
    // Enough is waiting to commit: many pages, or many bytes.
    bool full() const;

    // Makes every waiting plan durable and gives it its names, then runs the
    // plans' steps in the order they were added.
    void commit();

private:
    struct Entry;
    void finish(Entry& entry);
    // Syncs each folder; the plans of a folder that cannot be synced fail.
    static void syncFolders(const FolderSet& folders, std::vector<Entry>& entries);
    Sync m_sync;
    std::vector<Entry> m_entries;
    qint64 m_bytes = 0;
};

// Writes the plan now (CommitLockedPage), or through the batch when there is
// one; `done` is told the outcome. Returns true when the page was written or
// waits for the batch's commit.
bool WriteLockedPage(const LockedPagePlan& plan, PageCommitBatch* batch, const PageCommitBatch::Done& done);

// The reason shown when the page changed while it was being locked.
QString ChangedWhileLockingText();

// Reads a page to lock, without following a link. A missing page gives the
// fault Missing (jobs pass over it silently); a page that is a symbolic link,
// is not a regular file or has other names (hard links) is refused with the
// reason the user is shown. Its backup is the one other name a page may have:
// a lock stopped before the page was replaced leaves it so.
Result<FileSnapshot> ReadPageToLock(const QString& path, FileFault* fault);

}  // namespace selvane

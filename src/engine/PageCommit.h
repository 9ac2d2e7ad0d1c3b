#pragma once

#include "base/FileIo.h"
#include "base/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvane {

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
    QString backupPath;
    // The separate content file of a stand-alone login.
    std::optional<QByteArray> contentFile;
    QString contentFilePath;
};

struct CommitFailure {
    enum class Step { Backup, ContentFile, Page };
    Step step = Step::Page;
    QString reason;
    // The page was changed, replaced or removed by someone else since it was
    // read; nothing has been written.
    bool pageChanged = false;
};

// Writes the plan. On failure nothing of the plan stays on disk: the page is
// as it was, a backup or content file this call wrote is removed again.
std::optional<CommitFailure> CommitLockedPage(const LockedPagePlan& plan);

// The reason shown when the page changed while it was being locked.
QString ChangedWhileLockingText();

// Reads a page to lock, without following a link. A missing page gives the
// fault Missing (jobs pass over it silently); a page that is a symbolic link,
// is not a regular file or has other names (hard links) is refused with the
// reason the user is shown.
Result<FileSnapshot> ReadPageToLock(const QString& path, FileFault* fault);

}  // namespace selvane

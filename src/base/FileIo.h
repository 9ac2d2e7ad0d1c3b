#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace selvane {

// Which file a name stood for when it was read, and in what state: a later
// replace goes ahead only while the name still stands for the same file, not
// written, replaced or touched since.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Owner, group and permission bits (set-user-ID, set-group-ID and sticky bits
// included) that a written file gets.
struct FileOwner {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0644;

    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

// A regular file as it was read: its bytes and what a replace must keep or check.
struct FileSnapshot {
    QByteArray bytes;
    FileStamp stamp;
    FileOwner owner;
    qint64 linkCount = 1;  // names of the file (hard links)
};

// Why a file could not be read or written.
enum class FileFault {
    None,
    Missing,      // nothing of that name
    Link,         // the name is a symbolic link
    NotAFile,     // a folder, device, pipe or socket
    Changed,      // written, replaced or removed since it was read
    Failed,       // the system refused (permissions, no space, input/output error)
};

// Reads a regular file without following a symbolic link at its name: a name
// that is a link, a folder or another kind of file is refused.
Result<FileSnapshot> readFileSnapshot(const QString& path, FileFault* fault = nullptr);

// The stamp of what the name stands for now, without following a link; a
// missing name gives nothing.
std::optional<FileStamp> currentStamp(const QString& path);

struct WriteOptions {
    // The owner, group and mode the file gets. Without them, a regular file
    // that the name stands for keeps its own; a new file gets the defaults of
    // the process (its umask).
    std::optional<FileOwner> owner;
    // Replace only this file: when the name stands for another file or the
    // file changed since, nothing is written and the fault is Changed.
    std::optional<FileStamp> expected;
    // The name must not stand for any file yet.
    bool expectAbsent = false;
    // Sync the folder after the rename, so that the new name survives a crash.
    // A caller that writes several files of one folder may sync it once.
    bool syncFolder = true;
};

// Writes the whole file through a temporary file beside it and an atomic
// rename: every write, the file sync and the close are checked before the
// rename, so any failure leaves the old file as it was and removes the
// temporary one. A symbolic link at the name is replaced, never written
// through. Returns the stamp of the written file.
Result<FileStamp> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                      const WriteOptions& options, FileFault* fault = nullptr);
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The bytes of a file made as they are written, so that a large file need not
// be whole in memory: hands them to `write` block by block, in order, and
// returns false as soon as `write` does (or when they cannot be made).
using ByteBlocks = std::function<bool(const std::function<bool(QByteArrayView block)>& write)>;

// writeFileAtomically of the bytes that `blocks` makes, with the same checks.
Result<FileStamp> writeFileAtomically(const QString& path, const ByteBlocks& blocks,
                                      const WriteOptions& options, FileFault* fault = nullptr);

// Makes the names written in the folder of this path survive a crash.
Result<void> syncFolderOf(const QString& path);

// Removes the name (a link is removed itself, never its target). With an
// expected stamp the name is removed only while it stands for that file.
Result<void> removeFile(const QString& path, const std::optional<FileStamp>& expected = std::nullopt);

// Reads the whole file; an error names the file and the reason. Follows links:
// for settings, templates and lists that the user chose by name.
Result<QByteArray> readWholeFile(const QString& path);

}  // namespace selvane

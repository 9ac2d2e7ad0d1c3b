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

// Whether two stamps are of one file (perhaps under two names, or changed between them).
inline bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Owner, group and permission bits (set-user-ID, set-group-ID and sticky bits
// included) that a written file gets.
struct FileOwner {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0644;

    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

// What a file at `path` gets that this process makes as a copy of another,
// such as a file of an output folder made from its source: the process's
// user, the given permission bits (private stays private), and the group a
// new file there gets (the folder's own when it passes it on, set-group-ID).
FileOwner processOwnerWithMode(unsigned mode, const QString& path);

// A regular file as it was read: its bytes and what a replace must keep or check.
struct FileSnapshot {
    QByteArray bytes;
    FileStamp stamp;
    FileOwner owner;
    qint64 linkCount = 1;  // names of the file (hard links)
};

// Whether a file of an output folder can stay as it is when it holds the right
// bytes: it has that owner and mode and no other name. A file that someone
// else made there, or that is shared with another name, is replaced.
bool holdsOwnCopy(const FileSnapshot& file, const FileOwner& owner);

// Why a file could not be read or written.
enum class FileFault {
    None,
    Missing,      // nothing of that name
    Link,         // the name is a symbolic link
    NotAFile,     // a folder, device, pipe or socket
    Changed,      // written, replaced or removed since it was read
    Denied,       // the system refused for want of permission (a read-only file, folder or disk)
    Failed,       // the system refused for another reason (no space, input/output error)
};

// Reads a regular file without following a symbolic link at its name: a name
// that is a link, a folder or another kind of file is refused.
// Without bytes, only what a replace must keep or check is looked at.
Result<FileSnapshot> readFileSnapshot(const QString& path, FileFault* fault = nullptr, bool withBytes = true);

// A regular file opened for reading piece by piece, checked as
// readFileSnapshot checks it (no link at its name, no other kind of file), so
// that a large file need never be whole in memory.
class FileReadStream {
public:
    FileReadStream(FileReadStream&& other) noexcept;
    FileReadStream& operator=(FileReadStream&& other) noexcept;
    ~FileReadStream();
    FileReadStream(const FileReadStream&) = delete;
    FileReadStream& operator=(const FileReadStream&) = delete;

    // The file as it was opened, without its bytes.
    const FileSnapshot& snapshot() const { return m_snapshot; }
    // Fills `buffer` with up to `size` bytes, fewer only at the end of the
    // file; -1 on a read error (then error() says why).
    qsizetype read(char* buffer, qsizetype size);
    // Goes back to the file's first byte; false when the system refuses.
    bool rewind();
    QString error() const { return m_error; }
    // The open file, for checks on what was read; it stays this object's.
    int descriptor() const { return m_fd; }

private:
    friend Result<FileReadStream> openFileStream(const QString& path, FileFault* fault);
    FileReadStream(int fd, QString path, FileSnapshot snapshot);
    int m_fd = -1;
    QString m_path;
    FileSnapshot m_snapshot;
    QString m_error;
};

Result<FileReadStream> openFileStream(const QString& path, FileFault* fault = nullptr);

// The stamp of what the name stands for now, without following a link; a
// missing name gives nothing.
std::optional<FileStamp> currentStamp(const QString& path);

struct WriteOptions {
    // The owner, group and mode the file gets. Without them, a regular file
    // that the name stands for keeps its own; a new file gets the defaults of
    // the process (its umask).
    std::optional<FileOwner> owner;
    // The mode of a new file (before the umask) instead of 0666; a file that
    // the name stands for keeps its own.
    std::optional<unsigned> newFileMode;
    // Replace only this file: when the name stands for another file or the
    // file changed since, nothing is written and the fault is Changed.
    std::optional<FileStamp> expected;
    // Another file that the bytes were made from (the source of a copy),
    // with its stamp when it was read: when it has changed since, nothing is
    // written and the fault is Changed, so no copy of a torn source is made.
    QString sourcePath;
    std::optional<FileStamp> sourceStamp;
    // The name must not stand for any file yet.
    bool expectAbsent = false;
    // Sync the folder after the rename, so that the new name survives a crash.
    // A caller that writes several files of one folder may sync it once.
    bool syncFolder = true;
    // Sync the file's bytes before the rename. A batch that syncs the whole
    // file system once before its renames leaves it to that sync.
    bool syncData = true;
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

// A file written whole beside its target, waiting for publishStagedFile to
// give it the target's name. Where the file system allows, it has no name
// until then, so that nothing of it outlives the process; elsewhere it has a
// temporary name that removeStaleTempFiles knows. Dropped unpublished, the
// file is removed.
class StagedFile {
public:
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    const QString& path() const { return m_path; }
    // The bytes written.
    qint64 size() const { return m_size; }

private:
    StagedFile() = default;
    void discard();

    friend Result<StagedFile> stageFile(const QString&, const ByteBlocks&, const WriteOptions&, FileFault*);
    friend Result<FileStamp> publishStagedFile(StagedFile&, FileFault*);

    QString m_path;
    QByteArray m_name;      // the target's name in its folder
    QByteArray m_tempName;  // the temporary file's; empty while it has no name
    int m_folder = -1;      // the folder both lie in, held open
    int m_file = -1;        // the file itself, held open while it has no name
    qint64 m_size = 0;
    std::optional<FileStamp> m_expected;
    bool m_expectAbsent = false;
    QString m_sourcePath;
    std::optional<FileStamp> m_sourceStamp;
};

// The first half of writeFileAtomically: writes, owns and closes the temporary
// file with every step checked (and syncs it under options.syncData), and
// checks what the name stands for now.
Result<StagedFile> stageFile(const QString& path, const ByteBlocks& blocks, const WriteOptions& options,
                             FileFault* fault = nullptr);
Result<StagedFile> stageFile(const QString& path, const QByteArray& bytes, const WriteOptions& options,
                             FileFault* fault = nullptr);

// The second half: checks once more what the name stands for and renames the
// temporary file over it. Does not sync the folder. Whether it succeeds or
// not, the staged file is used up.
Result<FileStamp> publishStagedFile(StagedFile& staged, FileFault* fault = nullptr);

// Gives the file that `path` stands for a second name, `linkPath`, in the same
// folder, while `path` still stands for the file read with `expected` (the
// same file with the same size and modification time). `linkPath` must not
// exist. Returns the file's stamp with both names; the new name changes its
// change time. File systems without hard links give the fault Failed.
Result<FileStamp> linkFile(const QString& path, const FileStamp& expected, const QString& linkPath,
                           FileFault* fault = nullptr);

// Renames `from` over `to` in the same folder while `from` stands for
// `fromExpected`, has no other name, and `to` stands for options.expected (or
// for nothing under options.expectAbsent). The moved file gets options.owner
// first. Does not sync the folder. Returns the stamp of the file at `to`.
Result<FileStamp> moveFileOver(const QString& from, const FileStamp& fromExpected, const QString& to,
                               const WriteOptions& options, FileFault* fault = nullptr);

// Removes from the folder the temporary files that a stopped job of this
// program left behind (they may hold the original of a page), and returns how
// many. Only what this program names its temporary files is looked at, and
// only regular files with no other name. A job calls it for each folder it
// works in once it holds that folder (FolderLocks), before anything else.
int removeStaleTempFiles(const QString& folder);

// For tests: whether temporary files may be unnamed where the file system
// allows, or always get a temporary name as on file systems that do not.
void setUnnamedTempFilesAllowed(bool allowed);

// Makes the names written in the folder of this path survive a crash.
Result<void> syncFolderOf(const QString& path);

// Makes everything written so far on the file system that holds this path
// survive a crash: file bytes and names.
Result<void> syncFileSystemOf(const QString& path);

// The device of the folder of this path (file systems are told apart by it);
// nothing when it cannot be looked at.
std::optional<quint64> folderDeviceOf(const QString& path);

// Removes the name (a link is removed itself, never its target). With an
// expected stamp the name is removed only while it stands for that file.
Result<void> removeFile(const QString& path, const std::optional<FileStamp>& expected = std::nullopt);

// Reads the whole file; an error names the file and the reason. Follows links:
// for settings, templates and lists that the user chose by name.
Result<QByteArray> readWholeFile(const QString& path);

}  // namespace selvane

#include "base/FileIo.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <time.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

namespace {

// Longest name part kept in a temporary file's name, so that the dot, the
// name and the random suffix stay within the system's limit of 255 bytes.
constexpr qsizetype kTempNameKeep = 200;
constexpr int kTempNameTries = 100;
// What marks a temporary file of this program: the target's name, this mark
// and a random suffix.
constexpr char kTempMark[] = ".selvane-tmp-";
constexpr char kTempAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr qsizetype kTempSuffixLength = 6;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and reports the error of the close, which some file systems
    // keep for last.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

QString reason(int error) {
    if (error == ENOSPC || error == EDQUOT) return QStringLiteral("there is no space left on the device");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The fault of a refusal by the system.
FileFault faultOf(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? FileFault::Denied : FileFault::Failed;
}

// The folder and the name of a path, as the system spells them.
struct NativePath {
    QByteArray folder;
    QByteArray name;
};

NativePath splitPath(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const qsizetype slash = native.lastIndexOf('/');
    if (slash < 0) return {QByteArrayLiteral("."), native};
    if (slash == 0) return {QByteArrayLiteral("/"), native.mid(1)};
    return {native.left(slash), native.mid(slash + 1)};
}

qint64 nanoseconds(const struct timespec& time) {
    return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat& status) {
    return FileStamp{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
                     static_cast<qint64>(status.st_size), nanoseconds(status.st_mtim),
                     nanoseconds(status.st_ctim)};
}

FileOwner ownerOf(const struct stat& status) {
    return FileOwner{status.st_uid, status.st_gid, static_cast<unsigned>(status.st_mode & 07777)};
}

Error fail(FileFault* fault, FileFault kind, QString message) {
    if (fault != nullptr) *fault = kind;
    return Error{std::move(message)};
}

QString cannotWrite(const QString& path, const QString& why) {
    return QStringLiteral("Cannot write the file %1: %2").arg(path, why);
}

QString cannotRead(const QString& path, const QString& why) {
    return QStringLiteral("Cannot read the file %1: %2").arg(path, why);
}

QString changedText() {
    return QStringLiteral("it was changed by another program while it was being worked on");
}

FileDescriptor openFolder(const QByteArray& folder) {
    return FileDescriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Writes all bytes, going on after partial writes and interruptions; 0 or the
// error number.
int writeAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(std::min<qsizetype>(left, 1 << 30)));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        data += written;
        left -= written;
    }
    return 0;
}

// A new, empty file for the target's bytes, that nobody else can have opened.
// Where the file system allows, it has no name at all until it is complete
// (O_TMPFILE): a crash or a kill while it is written leaves nothing behind.
// Elsewhere it is named by tempFileName(), which every job removes from the
// folders it works in before it starts (removeStaleTempFiles).
struct TempFile {
    FileDescriptor fd;
    QByteArray name;  // empty while the file has no name
};

QByteArray tempFileName(const QByteArray& targetName) {
    QByteArray name = '.' + targetName.left(kTempNameKeep) + kTempMark;
    for (int i = 0; i < kTempSuffixLength; ++i) {
        name += kTempAlphabet[QRandomGenerator::global()->bounded(int(sizeof kTempAlphabet) - 1)];
    }
    return name;
}

std::atomic<bool> unnamedFilesAllowed{true};

int createNamedTempFile(int folderFd, const QByteArray& targetName, mode_t mode, TempFile& temp) {
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        QByteArray name = tempFileName(targetName);
        const int fd = ::openat(folderFd, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.fd.reset(fd);
            temp.name = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int createTempFile(int folderFd, const QByteArray& targetName, mode_t mode, TempFile& temp) {
#ifdef O_TMPFILE
    if (unnamedFilesAllowed) {
        const int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.fd.reset(fd);
            temp.name.clear();
            return 0;
        }
        // File systems without unnamed files say so in several ways.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return errno;
    }
#endif
    return createNamedTempFile(folderFd, targetName, mode, temp);
}

// Gives an unnamed file the name `name` in the folder; fails with EEXIST when
// the name is taken.
int nameUnnamedFile(int fd, int folderFd, const QByteArray& name) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return error;
#ifdef AT_EMPTY_PATH
    // Without /proc, a privileged process may name the descriptor itself.
    if (::linkat(fd, "", folderFd, name.constData(), AT_EMPTY_PATH) == 0) return 0;
#endif
    return error;
}

// Whether a folder entry is a temporary file that a job of this program left
// behind when it was stopped: named by tempFileName(), a regular file with no
// other name, and this process's own (or the job runs as the administrator).
bool isStaleTempFile(int folderFd, const char* name) {
    const QByteArrayView entry(name);
    if (!entry.startsWith('.') || entry.size() < 2 + qsizetype(sizeof kTempMark) - 1 + kTempSuffixLength) {
        return false;
    }
    const QByteArrayView suffix = entry.last(kTempSuffixLength);
    const QByteArrayView mark = entry.chopped(kTempSuffixLength).last(qsizetype(sizeof kTempMark) - 1);
    if (mark != QByteArrayView(kTempMark)) return false;
    for (const char c : suffix) {
        if (!std::strchr(kTempAlphabet, c) || c == '\0') return false;
    }
    struct stat status {};
    if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const uid_t self = ::geteuid();
    return S_ISREG(status.st_mode) && status.st_nlink == 1 && (status.st_uid == self || self == 0);
}

// Gives the file its owner, group and mode. Changing the owner clears the
// set-user-ID and set-group-ID bits, so the mode comes last. A process that may
// not give a file away keeps what it can: the group if it belongs to it.
int applyOwner(int fd, const FileOwner& owner) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return errno;
    if (status.st_uid != owner.uid || status.st_gid != owner.gid) {
        if (::fchown(fd, owner.uid, owner.gid) != 0) {
            if (errno != EPERM) return errno;
            (void)::fchown(fd, static_cast<uid_t>(-1), owner.gid);
        }
    }
    if (::fchmod(fd, owner.mode & 07777) != 0) return errno;
    return 0;
}

int renameNoReplace(int folderFd, const QByteArray& from, const QByteArray& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Without an exclusive rename: a hard link fails when the name exists.
    if (::linkat(folderFd, from.constData(), folderFd, to.constData(), 0) == 0) {
        ::unlinkat(folderFd, from.constData(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    // Nor hard links (FAT, exFAT, many shares): a look, then the rename.
    struct stat existing {};
    if (::fstatat(folderFd, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    if (::renameat(folderFd, from.constData(), folderFd, to.constData()) != 0) return errno;
    return 0;
}

// Renames within the folder, over what has the name or (noReplace) only
// where nothing has it; a name taken meanwhile is a change by another program.
// Nothing when renamed, else why not, for `path`.
std::optional<Error> renameWithin(int folderFd, const QByteArray& from, const QByteArray& to, bool noReplace,
                                  const QString& path, FileFault* fault) {
    int error = 0;
    if (noReplace) {
        error = renameNoReplace(folderFd, from, to);
    } else if (::renameat(folderFd, from.constData(), folderFd, to.constData()) != 0) {
        error = errno;
    }
    if (error == 0) return std::nullopt;
    return fail(fault, error == EEXIST ? FileFault::Changed : faultOf(error),
                cannotWrite(path, error == EEXIST ? changedText() : reason(error)));
}

// The folder that both names lie in, opened; an invalid descriptor when they
// lie in two folders (errno EXDEV) or it cannot be opened.
FileDescriptor openSharedFolder(const NativePath& first, const NativePath& second) {
    if (first.folder != second.folder || first.name.isEmpty() || second.name.isEmpty()) {
        errno = EXDEV;
        return FileDescriptor();
    }
    return openFolder(first.folder);
}

QString folderFailure(int error) {
    return error == EXDEV ? QStringLiteral("it is in another folder") : reason(error);
}

ByteBlocks blocksOf(const QByteArray& bytes) {
    return [&bytes](const auto& write) { return write(bytes); };
}

qint64 nowNs() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// The system stamps a change with a clock that moves in steps of a few
// milliseconds (a timer tick), so writes within one step leave the times as
// they were. A file changed within a step of the read is "racy": a write that
// went on during the read might not show in its stamp.
constexpr qint64 kRacyNs = 10 * 1000 * 1000;

// Whether the bytes read are the file's own as a whole: the file still has
// the stamp taken before the read, and the name still stands for it. A racy
// file is read once more, after the clock has moved past its stamp, and must
// give the same bytes.
bool readWhole(int fd, const QString& path, qint64 startedNs, const FileSnapshot& snapshot) {
    const auto unchanged = [&]() {
        struct stat now {};
        if (::fstat(fd, &now) != 0 || stampOf(now) != snapshot.stamp) return false;
        const std::optional<FileStamp> named = currentStamp(path);
        return named && *named == snapshot.stamp;
    };
    if (!unchanged()) return false;
    if (std::max(snapshot.stamp.modifiedNs, snapshot.stamp.changedNs) < startedNs - kRacyNs) return true;
    struct timespec pause {0, kRacyNs};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
    QByteArray block(qsizetype(64 * 1024), Qt::Uninitialized);
    qint64 offset = 0;
    while (true) {
        const ssize_t got = ::pread(fd, block.data(), static_cast<size_t>(block.size()), offset);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        if (got == 0) break;
        if (offset + got > snapshot.bytes.size() ||
            std::memcmp(block.constData(), snapshot.bytes.constData() + offset, static_cast<size_t>(got)) != 0) {
            return false;
        }
        offset += got;
    }
    return offset == snapshot.bytes.size() && unchanged();
}

}  // namespace

FileOwner processOwnerWithMode(unsigned mode, const QString& path) {
    FileOwner owner{static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid()), mode & 0777};
    struct stat folder {};
    if (::stat(splitPath(path).folder.constData(), &folder) == 0 && (folder.st_mode & S_ISGID)) {
        owner.gid = static_cast<unsigned>(folder.st_gid);
    }
    return owner;
}

bool holdsOwnCopy(const FileSnapshot& file, const FileOwner& owner) {
    return file.owner == owner && file.linkCount == 1;
}

FileReadStream::FileReadStream(int fd, QString path, FileSnapshot snapshot)
    : m_fd(fd), m_path(std::move(path)), m_snapshot(std::move(snapshot)) {}

FileReadStream::FileReadStream(FileReadStream&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_snapshot(std::move(other.m_snapshot)),
      m_error(std::move(other.m_error)) {}

FileReadStream& FileReadStream::operator=(FileReadStream&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_snapshot = std::move(other.m_snapshot);
        m_error = std::move(other.m_error);
    }
    return *this;
}

FileReadStream::~FileReadStream() {
    if (m_fd >= 0) ::close(m_fd);
}

qsizetype FileReadStream::read(char* buffer, qsizetype size) {
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(m_fd, buffer + filled, static_cast<size_t>(size - filled));
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            m_error = cannotRead(m_path, reason(errno));
            return -1;
        }
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

bool FileReadStream::rewind() {
    if (::lseek(m_fd, 0, SEEK_SET) == 0) return true;
    m_error = cannotRead(m_path, reason(errno));
    return false;
}

Result<FileReadStream> openFileStream(const QString& path, FileFault* fault) {
    // Anything but a regular file is refused before it is opened: opening a
    // device may do something of its own. A pipe planted between the look and
    // the open does not block either, and the kind is checked once more.
    struct stat named {};
    if (::lstat(QFile::encodeName(path).constData(), &named) == 0 && !S_ISREG(named.st_mode)) {
        if (S_ISLNK(named.st_mode)) {
            return fail(fault, FileFault::Link, cannotRead(path, QStringLiteral("it is a symbolic link")));
        }
        return fail(fault, FileFault::NotAFile, cannotRead(path, QStringLiteral("it is not a regular file")));
    }
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            return fail(fault, FileFault::Missing, cannotRead(path, reason(error)));
        }
        if (error == ELOOP) {
            return fail(fault, FileFault::Link, cannotRead(path, QStringLiteral("it is a symbolic link")));
        }
        return fail(fault, FileFault::Failed, cannotRead(path, reason(error)));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return fail(fault, FileFault::Failed, cannotRead(path, reason(errno)));
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(fault, FileFault::NotAFile, cannotRead(path, QStringLiteral("it is not a regular file")));
    }
    FileSnapshot snapshot;
    // The stamp is taken before reading: a write during the read changes the
    // file's times, so a later replace sees it.
    snapshot.stamp = stampOf(status);
    snapshot.owner = ownerOf(status);
    snapshot.linkCount = static_cast<qint64>(status.st_nlink);
    if (fault != nullptr) *fault = FileFault::None;
    return FileReadStream(fd.release(), path, std::move(snapshot));
}

Result<FileSnapshot> readFileSnapshot(const QString& path, FileFault* fault, bool withBytes) {
    const qint64 startedNs = nowNs();
    Result<FileReadStream> stream = openFileStream(path, fault);
    if (!stream) return stream.error();
    FileReadStream& file = stream.value();
    FileSnapshot snapshot = file.snapshot();
    if (!withBytes) return snapshot;
    // Read straight into the buffer; a file that grew meanwhile goes on growing it.
    qsizetype filled = 0;
    snapshot.bytes.resize(std::max<qsizetype>(static_cast<qsizetype>(snapshot.stamp.size), 0) + 1);
    while (true) {
        if (filled == snapshot.bytes.size()) snapshot.bytes.resize(filled + 64 * 1024);
        const qsizetype got = file.read(snapshot.bytes.data() + filled, snapshot.bytes.size() - filled);
        if (got < 0) return fail(fault, FileFault::Failed, file.error());
        filled += got;
        if (filled < snapshot.bytes.size()) break;
    }
    snapshot.bytes.truncate(filled);
    if (!readWhole(file.descriptor(), path, startedNs, snapshot)) {
        return fail(fault, FileFault::Changed, cannotRead(path, changedText()));
    }
    return snapshot;
}

std::optional<FileStamp> currentStamp(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return stampOf(status);
}

Result<FileStamp> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                      const WriteOptions& options, FileFault* fault) {
    return writeFileAtomically(path, blocksOf(bytes), options, fault);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_name(std::move(other.m_name)),
      m_tempName(std::move(other.m_tempName)),
      m_folder(std::exchange(other.m_folder, -1)),
      m_file(std::exchange(other.m_file, -1)),
      m_size(other.m_size),
      m_expected(other.m_expected),
      m_expectAbsent(other.m_expectAbsent),
      m_sourcePath(std::move(other.m_sourcePath)),
      m_sourceStamp(other.m_sourceStamp) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_name = std::move(other.m_name);
        m_tempName = std::move(other.m_tempName);
        m_folder = std::exchange(other.m_folder, -1);
        m_file = std::exchange(other.m_file, -1);
        m_size = other.m_size;
        m_expected = other.m_expected;
        m_expectAbsent = other.m_expectAbsent;
        m_sourcePath = std::move(other.m_sourcePath);
        m_sourceStamp = other.m_sourceStamp;
    }
    return *this;
}

StagedFile::~StagedFile() {
    discard();
}

void StagedFile::discard() {
    if (m_file >= 0) ::close(std::exchange(m_file, -1));  // an unnamed file is gone with it
    if (m_folder < 0) return;
    if (!m_tempName.isEmpty()) ::unlinkat(m_folder, m_tempName.constData(), 0);
    ::close(m_folder);
    m_folder = -1;
}

Result<StagedFile> stageFile(const QString& path, const ByteBlocks& blocks, const WriteOptions& options,
                             FileFault* fault) {
    const NativePath native = splitPath(path);
    if (native.name.isEmpty()) {
        return fail(fault, FileFault::NotAFile, cannotWrite(path, QStringLiteral("it is a folder")));
    }
    FileDescriptor folder = openFolder(native.folder);
    if (!folder.valid()) {
        const int error = errno;
        return fail(fault, faultOf(error), cannotWrite(path, reason(error)));
    }

    // What the name stands for now, the name itself if it is a link.
    struct stat existing {};
    const bool exists = ::fstatat(folder.get(), native.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) {
        return fail(fault, FileFault::Failed, cannotWrite(path, reason(errno)));
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        return fail(fault, FileFault::NotAFile, cannotWrite(path, QStringLiteral("it is a folder")));
    }
    if ((options.expected && (!exists || stampOf(existing) != *options.expected)) ||
        (options.expectAbsent && exists)) {
        return fail(fault, FileFault::Changed, cannotWrite(path, changedText()));
    }

    std::optional<FileOwner> owner = options.owner;
    if (!owner && exists && S_ISREG(existing.st_mode)) owner = ownerOf(existing);

    // Without an owner to copy, the file gets the mode of any new file of the
    // process (or the one asked for); with one it stays private to this
    // process until it is complete.
    TempFile temp;
    const unsigned newMode = options.newFileMode.value_or(0666);
    if (const int error = createTempFile(folder.get(), native.name, owner ? 0600 : newMode, temp)) {
        return fail(fault, faultOf(error), cannotWrite(path, reason(error)));
    }
    StagedFile staged;
    staged.m_path = path;
    staged.m_name = native.name;
    staged.m_tempName = temp.name;
    staged.m_folder = folder.release();
    staged.m_expected = options.expected;
    staged.m_expectAbsent = options.expectAbsent;
    staged.m_sourcePath = options.sourcePath;
    staged.m_sourceStamp = options.sourceStamp;
    // From here on, a failure removes the temporary file with `staged`.
    const auto failed = [&](FileFault kind, const QString& why) { return fail(fault, kind, cannotWrite(path, why)); };

    int writeError = 0;
    const bool made = blocks([&](QByteArrayView block) {
        writeError = writeAll(temp.fd.get(), block);
        staged.m_size += block.size();
        return writeError == 0;
    });
    if (writeError != 0) return failed(faultOf(writeError), reason(writeError));
    if (!made) return failed(FileFault::Failed, QStringLiteral("its content could not be made"));
    if (owner) {
        if (const int error = applyOwner(temp.fd.get(), *owner)) return failed(faultOf(error), reason(error));
    }
    if (options.syncData && ::fsync(temp.fd.get()) != 0) {
        const int error = errno;
        return failed(faultOf(error), reason(error));
    }
    if (temp.name.isEmpty()) {
        // An unnamed file stays open until it gets its name.
        staged.m_file = temp.fd.release();
    } else if (temp.fd.close() != 0) {
        const int error = errno;
        return failed(faultOf(error), reason(error));
    }
    if (fault != nullptr) *fault = FileFault::None;
    return staged;
}

Result<StagedFile> stageFile(const QString& path, const QByteArray& bytes, const WriteOptions& options,
                             FileFault* fault) {
    return stageFile(path, blocksOf(bytes), options, fault);
}

Result<FileStamp> publishStagedFile(StagedFile& staged, FileFault* fault) {
    StagedFile used = std::move(staged);
    const QString& path = used.m_path;
    const int folder = used.m_folder;
    if (folder < 0) return fail(fault, FileFault::Failed, cannotWrite(path, QStringLiteral("nothing was staged")));

    // Checked once more right before the rename: the time between reading a
    // page and replacing it may be long.
    if (used.m_sourceStamp && currentStamp(used.m_sourcePath) != used.m_sourceStamp) {
        return fail(fault, FileFault::Changed,
                    QStringLiteral("Cannot write the file %1: its source %2 was changed by another program while "
                                   "it was being worked on")
                        .arg(path, used.m_sourcePath));
    }
    if (used.m_expected) {
        struct stat now {};
        if (::fstatat(folder, used.m_name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            stampOf(now) != *used.m_expected) {
            return fail(fault, FileFault::Changed, cannotWrite(path, changedText()));
        }
    }
    if (used.m_file >= 0) {
        // Complete now: the unnamed file gets a name. Where nothing may be
        // replaced, the target's own name, which fails when it is taken;
        // else a temporary name that the rename below replaces at once.
        if (used.m_expectAbsent) {
            if (const int error = nameUnnamedFile(used.m_file, folder, used.m_name)) {
                return fail(fault, error == EEXIST ? FileFault::Changed : faultOf(error),
                            cannotWrite(path, error == EEXIST ? changedText() : reason(error)));
            }
            used.m_tempName.clear();
        } else {
            int error = EEXIST;
            for (int attempt = 0; attempt < kTempNameTries && error == EEXIST; ++attempt) {
                used.m_tempName = tempFileName(used.m_name);
                error = nameUnnamedFile(used.m_file, folder, used.m_tempName);
            }
            if (error != 0) {
                used.m_tempName.clear();
                return fail(fault, faultOf(error), cannotWrite(path, reason(error)));
            }
        }
        ::close(std::exchange(used.m_file, -1));
    }
    if (!used.m_tempName.isEmpty()) {
        if (std::optional<Error> failed =
                renameWithin(folder, used.m_tempName, used.m_name, used.m_expectAbsent, path, fault)) {
            return *failed;
        }
    }
    // Renamed: nothing of the temporary name is left to remove.
    used.m_tempName.clear();
    const FileDescriptor held(std::exchange(used.m_folder, -1));

    struct stat written {};
    if (::fstatat(held.get(), used.m_name.constData(), &written, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(fault, FileFault::Changed, cannotWrite(path, changedText()));
    }
    if (fault != nullptr) *fault = FileFault::None;
    return stampOf(written);
}

Result<FileStamp> writeFileAtomically(const QString& path, const ByteBlocks& blocks,
                                      const WriteOptions& options, FileFault* fault) {
    Result<StagedFile> staged = stageFile(path, blocks, options, fault);
    if (!staged) return staged.error();
    const Result<FileStamp> written = publishStagedFile(staged.value(), fault);
    if (!written) return written;
    if (options.syncFolder) {
        if (const Result<void> synced = syncFolderOf(path); !synced) {
            return fail(fault, FileFault::Failed, cannotWrite(path, synced.errorMessage()));
        }
    }
    return written;
}

Result<FileStamp> linkFile(const QString& path, const FileStamp& expected, const QString& linkPath,
                           FileFault* fault) {
    const NativePath native = splitPath(path);
    const NativePath link = splitPath(linkPath);
    const FileDescriptor folder = openSharedFolder(native, link);
    if (!folder.valid()) return fail(fault, FileFault::Failed, cannotWrite(linkPath, folderFailure(errno)));

    struct stat before {};
    if (::fstatat(folder.get(), native.name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        stampOf(before) != expected) {
        return fail(fault, FileFault::Changed, cannotWrite(linkPath, changedText()));
    }
    if (::linkat(folder.get(), native.name.constData(), folder.get(), link.name.constData(), 0) != 0) {
        return fail(fault, FileFault::Failed, cannotWrite(linkPath, reason(errno)));
    }
    // The name may have been given another file between the look and the
    // link: the new name must stand for the very file that was read.
    struct stat linked {};
    const bool same = ::fstatat(folder.get(), link.name.constData(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
                      linked.st_dev == before.st_dev && linked.st_ino == before.st_ino &&
                      static_cast<qint64>(linked.st_size) == expected.size &&
                      nanoseconds(linked.st_mtim) == expected.modifiedNs;
    struct stat page {};
    const bool pageSame = ::fstatat(folder.get(), native.name.constData(), &page, AT_SYMLINK_NOFOLLOW) == 0 &&
                          page.st_dev == linked.st_dev && page.st_ino == linked.st_ino;
    if (!same || !pageSame) {
        ::unlinkat(folder.get(), link.name.constData(), 0);
        return fail(fault, FileFault::Changed, cannotWrite(linkPath, changedText()));
    }
    if (fault != nullptr) *fault = FileFault::None;
    return stampOf(page);
}

Result<FileStamp> moveFileOver(const QString& from, const FileStamp& fromExpected, const QString& to,
                               const WriteOptions& options, FileFault* fault) {
    const NativePath source = splitPath(from);
    const NativePath target = splitPath(to);
    const FileDescriptor folder = openSharedFolder(source, target);
    if (!folder.valid()) return fail(fault, FileFault::Failed, cannotWrite(to, folderFailure(errno)));

    const FileDescriptor file(
        ::openat(folder.get(), source.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || stampOf(status) != fromExpected) {
        return fail(fault, FileFault::Changed, cannotWrite(to, changedText()));
    }
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) {
        return fail(fault, FileFault::Failed, cannotWrite(to, QStringLiteral("the file moved has other names")));
    }
    const auto targetAsExpected = [&]() {
        struct stat now {};
        const bool exists = ::fstatat(folder.get(), target.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        if (options.expectAbsent) return !exists && errno == ENOENT;
        return !options.expected || (exists && stampOf(now) == *options.expected);
    };
    if (!targetAsExpected()) return fail(fault, FileFault::Changed, cannotWrite(to, changedText()));
    if (options.owner && ownerOf(status) != *options.owner) {
        if (const int error = applyOwner(file.get(), *options.owner)) {
            return fail(fault, FileFault::Failed, cannotWrite(to, reason(error)));
        }
    }
    // The file moved must still be under its name: the rename goes by name.
    struct stat named {};
    if (::fstatat(folder.get(), source.name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != status.st_dev || named.st_ino != status.st_ino || !targetAsExpected()) {
        return fail(fault, FileFault::Changed, cannotWrite(to, changedText()));
    }
    if (std::optional<Error> failed =
            renameWithin(folder.get(), source.name, target.name, options.expectAbsent, to, fault)) {
        return *failed;
    }
    struct stat moved {};
    if (::fstat(file.get(), &moved) != 0) return fail(fault, FileFault::Failed, cannotWrite(to, reason(errno)));
    if (fault != nullptr) *fault = FileFault::None;
    return stampOf(moved);
}

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const Result<FileStamp> written = writeFileAtomically(path, bytes, WriteOptions{});
    if (!written) return written.error();
    return {};
}

Result<void> syncFolderOf(const QString& path) {
    const FileDescriptor folder = openFolder(splitPath(path).folder);
    if (!folder.valid() || (::fsync(folder.get()) != 0 && errno != EINVAL)) {
        return Error{QStringLiteral("Cannot save the folder of %1: %2").arg(path, reason(errno))};
    }
    return {};
}

Result<void> syncFileSystemOf(const QString& path) {
    const FileDescriptor folder = openFolder(splitPath(path).folder);
    if (!folder.valid() || ::syncfs(folder.get()) != 0) {
        return Error{QStringLiteral("Cannot save the files of %1: %2").arg(path, reason(errno))};
    }
    return {};
}

std::optional<quint64> folderDeviceOf(const QString& path) {
    struct stat status {};
    if (::stat(splitPath(path).folder.constData(), &status) != 0) return std::nullopt;
    return static_cast<quint64>(status.st_dev);
}

Result<void> removeFile(const QString& path, const std::optional<FileStamp>& expected) {
    const NativePath native = splitPath(path);
    const FileDescriptor folder = openFolder(native.folder);
    if (!folder.valid()) {
        return Error{QStringLiteral("Cannot remove the file %1: %2").arg(path, reason(errno))};
    }
    if (expected) {
        struct stat now {};
        if (::fstatat(folder.get(), native.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            stampOf(now) != *expected) {
            return Error{QStringLiteral("Cannot remove the file %1: %2").arg(path, changedText())};
        }
    }
    if (::unlinkat(folder.get(), native.name.constData(), 0) != 0) {
        return Error{QStringLiteral("Cannot remove the file %1: %2").arg(path, reason(errno))};
    }
    return {};
}

int removeStaleTempFiles(const QString& folder) {
    const FileDescriptor folderFd = openFolder(QFile::encodeName(folder));
    if (!folderFd.valid()) return 0;
    // The listing has a descriptor of its own, so that removing goes by the
    // folder held open and not by its name.
    DIR* listing = ::fdopendir(::dup(folderFd.get()));
    if (listing == nullptr) return 0;
    int removed = 0;
    while (const struct dirent* entry = ::readdir(listing)) {
        if (isStaleTempFile(folderFd.get(), entry->d_name) &&
            ::unlinkat(folderFd.get(), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

void setUnnamedTempFilesAllowed(bool allowed) {
    unnamedFilesAllowed = allowed;
}

Result<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString())};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return Error{QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString())};
    }
    return bytes;
}

}  // namespace selvane

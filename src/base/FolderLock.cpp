/*
 * Takes exclusive advisory locks on the folders of a job's paths and holds them until the object
 * is destroyed or assigned over. acquire opens each path's folder once, keyed by device and inode
 * so that two spellings of one folder share an entry, then locks the folders in that key order.
 * While another process holds a folder, it polls until a deadline. Each folder locked is cleared
 * of stale temporary files, and its descriptor moves into the result. On an error, every
 * descriptor still in the map is closed, and the locks already taken close when the local result
 * is dropped.
 */
#include "base/FolderLock.h"

#include "base/FileIo.h"
#include "base/UserInteraction.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

namespace {

constexpr int kPollMs = 100;

int openFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On EMFILE the soft descriptor limit is raised to the hard limit and the open is retried
    // once; when the soft limit already equals the hard limit, the failure stands.
    if (fd < 0 && errno == EMFILE) {
        // A job over many folders may need more than the usual 1024 descriptors.
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    return fd;
}

}  // namespace

FolderLocks::~FolderLocks() {
    release();
}

// The moved-from object keeps an empty list, so its destructor closes nothing.
FolderLocks::FolderLocks(FolderLocks&& other) noexcept : m_fds(std::exchange(other.m_fds, {})) {}

FolderLocks& FolderLocks::operator=(FolderLocks&& other) noexcept {
    if (this != &other) {
        release();
        m_fds = std::exchange(other.m_fds, {});
    }
    return *this;
}

void FolderLocks::release() {
    for (const int fd : m_fds) ::close(fd);
    m_fds.clear();
}

Result<FolderLocks> FolderLocks::acquire(const QStringList& paths, UserInteraction& ui, int waitSeconds) {
    // One entry per folder, however it is spelled, in the order of the
    // folders' device and inode numbers.
    std::map<std::pair<dev_t, ino_t>, std::pair<int, QString>> folders;
    FolderLocks locks;
    const auto closeAll = [&folders] {
        for (const auto& entry : folders) ::close(entry.second.first);
        folders.clear();
    };
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        const int fd = openFolder(folder);
        if (fd < 0) {
            // Missing, non-folder or unreadable folders are skipped rather than failing the job.
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) continue;
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            closeAll();
            return Error{QStringLiteral("Cannot open the folder %1: %2").arg(folder, reason)};
        }
        struct stat status {};
        // A folder reached again through another path, or one that cannot be looked at, is closed
        // and skipped.
        if (::fstat(fd, &status) != 0 || folders.count({status.st_dev, status.st_ino}) != 0) {
            ::close(fd);
            continue;
        }
        folders.emplace(std::make_pair(status.st_dev, status.st_ino), std::make_pair(fd, folder));
    }

    const QDeadlineTimer deadline{std::chrono::seconds(waitSeconds)};
    bool told = false;
    for (auto it = folders.begin(); it != folders.end();) {
        const auto& [fd, folder] = it->second;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // A signal interrupted the call: the same folder is tried again without advancing.
        if (!held && errno == EINTR) continue;
        // A file system without locks has nothing to wait for.
        if (held || errno != EWOULDBLOCK) {
            // Held now: what a stopped job left behind goes first.
            (void)removeStaleTempFiles(folder);
            locks.m_fds.push_back(fd);
            // The map keeps only folders not yet locked, which is what closeAll closes.
            it = folders.erase(it);
            continue;
        }
        // With the default 60 seconds and 100 ms polls, a busy folder is tried roughly 600 times.
        if (deadline.hasExpired()) {
            const QString busy = folder;
            closeAll();
            return Error{QStringLiteral("Another job is working on the folder %1. Nothing has been done; "
                                        "please try again when it has ended.")
                             .arg(busy)};
        }
        if (!told) {
            ui.notify(MessageIcon::Information,
                      QStringLiteral("Another job is working on the folder %1; waiting for it to end.").arg(folder));
            told = true;
        }
        ui.keepResponsive();
        QThread::msleep(kPollMs);
    }
    return locks;
}

}  // namespace selvane

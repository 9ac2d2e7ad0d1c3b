/*
 * Mounts a tmpfs of a fixed size on a folder inside a temporary directory, so that a test can run
 * out of disk space on demand. When the folder or the mount cannot be made, the constructor
 * records a refusal text instead of failing. The destructor unmounts only after a mount that
 * succeeded. leaveFree and unfill both work through one filler file on that disk. freeBytes reads
 * the space that statvfs reports as available.
 */
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace selvane::testing {

namespace {
constexpr char kFiller[] = ".filler";
}

SmallDisk::SmallDisk(qint64 sizeBytes) {
    if (!m_dir.isValid() || !QDir().mkpath(path())) {
        m_refusal = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_refusal = QStringLiteral("mounting a tmpfs is not permitted here: ") +
                    QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    if (m_mounted) {
        // MNT_DETACH detaches the mount even while a file on it is still open. This runs in the
        // destructor body, before the QTemporaryDir member removes the folder.
        EXPECT_EQ(::umount2(QFile::encodeName(path()).constData(), MNT_DETACH), 0);
    }
}

void SmallDisk::leaveFree(qint64 freeBytes) {
    ASSERT_EQ(freeBytes % 4096, 0);
    const QByteArray filler = QFile::encodeName(filePath(QLatin1String(kFiller)));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    // The loop appends 4096-byte blocks until a write returns less than a full block. The check
    // below expects that this happened because the disk is full.
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) == block.size()) {
    }
    ASSERT_EQ(errno, ENOSPC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    ASSERT_GE(size, freeBytes) << "the disk is too small to leave that much free";
    // Truncating the filler gives back exactly freeBytes. For example, a 61440-byte filler with
    // freeBytes 8192 is cut to 53248 bytes.
    ASSERT_EQ(::truncate(filler.constData(), size - freeBytes), 0);
    ASSERT_EQ(this->freeBytes(), freeBytes);
}

void SmallDisk::unfill() {
    QFile::remove(filePath(QLatin1String(kFiller)));
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs status {};
    if (::statvfs(QFile::encodeName(path()).constData(), &status) != 0) return -1;
    // f_bavail counts the blocks available to unprivileged users, in units of f_frsize, so the
    // product is in bytes.
    return static_cast<qint64>(status.f_bavail) * static_cast<qint64>(status.f_frsize);
}

}  // namespace selvane::testing

#pragma once

#include <QString>
#include <QTemporaryDir>

namespace selvane::testing {

// A small file system of its own (tmpfs) for tests of full disks. Mounting
// needs the right to mount; where it is refused, mounted() is false and
// refusal() says why, for the test to skip with.
class SmallDisk {
public:
    explicit SmallDisk(qint64 sizeBytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& refusal() const { return m_refusal; }
    QString path() const { return m_dir.path() + QStringLiteral("/disk"); }
    QString filePath(const QString& name) const { return path() + u'/' + name; }

    // Fills the disk with a filler file until nothing is free, then gives back
    // exactly this many bytes (a multiple of the page size of 4096 bytes).
    void leaveFree(qint64 freeBytes);
    // Removes the filler file.
    void unfill();
    qint64 freeBytes() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_refusal;
};

}  // namespace selvane::testing

#pragma once

#include <QString>
#include <QTemporaryDir>

namespace selvane::testing {

// An exFAT file system of its own, on a loop device over an image file,
// mounted through FUSE: a real file system without hard links and without
// unnamed files, as USB sticks and many shares are. Needs the right to set up
// loop devices and to mount; where that is refused, mounted() is false and
// refusal() says why, for the test to skip with.
class ExfatDisk {
public:
    explicit ExfatDisk(qint64 sizeBytes);
    ~ExfatDisk();
    ExfatDisk(const ExfatDisk&) = delete;
    ExfatDisk& operator=(const ExfatDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& refusal() const { return m_refusal; }
    QString path() const { return m_dir.path() + QStringLiteral("/disk"); }
    QString filePath(const QString& name) const { return path() + u'/' + name; }

private:
    QTemporaryDir m_dir;
    QString m_device;
    bool m_mounted = false;
    QString m_refusal;
};

}  // namespace selvane::testing

/*
 * Builds an exFAT file system on a loop device over an image file for one test, and takes it down
 * again. The constructor goes step by step: a check for root, then the image file, mkfs.exfat,
 * losetup and a FUSE mount, all through runProgram. Each step stops at the first failure and
 * leaves its reason in m_refusal. The destructor undoes only the steps that succeeded, using
 * m_mounted and m_device.
 */
#include "support/ExfatDisk.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace selvane::testing {

namespace {

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> runProgram(const QString& program, const QStringList& arguments,
                                     QString& why) {
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start within five seconds fails with a message of its own. The
    // standard error of a program that never started would be empty.
    if (!process.waitForStarted(5000)) {
        why = program + QStringLiteral(" cannot be started");
        return std::nullopt;
    }
    // waitForFinished waits at most thirty seconds. Its result is not checked, and the exit status
    // and exit code read next decide success.
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = program + QStringLiteral(": ") +
              QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

}  // namespace

ExfatDisk::ExfatDisk(qint64 sizeBytes) {
    if (::geteuid() != 0) {
        m_refusal = QStringLiteral("loop devices and mounts need the administrator");
        return;
    }
    const QString image = m_dir.filePath(QStringLiteral("disk.img"));
    // The image is opened once to create it, then resized through a second QFile, which leaves a
    // file of sizeBytes, for the mkfs.exfat call that follows.
    if (!m_dir.isValid() || !QDir().mkpath(path()) || !QFile(image).open(QIODevice::WriteOnly) ||
        !QFile(image).resize(sizeBytes)) {
        m_refusal = QStringLiteral("no temporary folder for the image");
        return;
    }
    if (!runProgram(QStringLiteral("mkfs.exfat"), {image}, m_refusal))
        return;
    const std::optional<QByteArray> device =
        runProgram(QStringLiteral("losetup"),
                   {QStringLiteral("--find"), QStringLiteral("--show"), image}, m_refusal);
    if (!device)
        return;
    // With --show, losetup prints the device it attached, such as "/dev/loop0\n". It is trimmed
    // and kept so the destructor can detach it.
    m_device = QString::fromLocal8Bit(device->trimmed());
    if (!runProgram(QStringLiteral("mount.exfat-fuse"), {m_device, path()}, m_refusal))
        return;
    m_mounted = true;
}

ExfatDisk::~ExfatDisk() {
    QString why;
    // The unmount must come before the detach, since the loop device stays busy while it is
    // mounted. Failures here are ignored.
    if (m_mounted)
        (void)runProgram(QStringLiteral("umount"), {path()}, why);
    if (!m_device.isEmpty())
        (void)runProgram(QStringLiteral("losetup"), {QStringLiteral("--detach"), m_device}, why);
}

}  // namespace selvane::testing

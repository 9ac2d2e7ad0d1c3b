/*
 * Tests writeFileAtomically and readFileSnapshot on real files. Replacing a file must be all or
 * nothing when the disk is nearly full, keep the old owner, group and mode, and never leave a
 * temporary file. The writer must replace a symlink rather than write through it. It must refuse
 * when the file's stamp no longer matches the one read, or when a file exists and expectAbsent is
 * set. The disk test needs a SmallDisk, a small filesystem that can be filled to a chosen free
 * space, and is skipped when it cannot be mounted. Several tests chown files to another owner,
 * which POSIX allows only with privilege.
 */
#include "base/FileIo.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace selvane;
using selvane::testing::SmallDisk;
using selvane::testing::TempDir;

namespace {

// An owner that is not the one running the tests.
constexpr unsigned kUid = 1234;
// Checked after each replacement to show the group was carried over from the old file, not taken
// from the writing process.
constexpr unsigned kGid = 2345;

// Bytes cycle through 23 values starting at the seed, so old ('a') and new ('A') contents differ
// everywhere and a partial write shows. For example, pattern(3, 'a') is "abc", and byte 23 wraps
// back to the seed.
QByteArray pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 23);
    return bytes;
}

// Uses lstat so a symlink is reported itself, not its target.
struct stat statusOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status;
}

// Names in the folder other than the filler of a small disk: temporary files
// must never be left behind.
QStringList namesIn(const QString& folder) {
    // Hidden entries are included so a dot-named temporary file left behind would still be caught.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

}  // namespace

// Replacing a file on a disk filled to the page: below and above 16 KB, with
// nothing free up to enough free. Every write either replaces the file whole,
// keeping its owner, group and mode, or fails and leaves it as it was.
TEST(WriteFileAtomically, FullDiskLeavesTheOldFileOrWritesTheNewOneWhole) {
    // A 256 KB filesystem.
    SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();

    // Sizes of 8400, 16484 and 40000 bytes need 3, 5 and 10 pages. For example, (8400 + 4095) /
    // 4096 = 3.
    for (const qsizetype size : {qsizetype(8400), qsizetype(16 * 1024 + 100), qsizetype(40000)}) {
        int failed = 0;
        int written = 0;
        const qsizetype pagesNeeded = (size + 4095) / 4096;
        // Free space runs from none to one page more than the data needs, so some runs must fail
        // and some must succeed. Both counts are checked after the loop.
        for (qsizetype freePages = 0; freePages <= pagesNeeded + 1; ++freePages) {
            SCOPED_TRACE(::testing::Message() << "size " << size << ", free pages " << freePages);
            disk.unfill();
            const QString path = disk.filePath(QStringLiteral("page.html"));
            const QByteArray old = pattern(3000, 'a');
            ASSERT_TRUE(writeFileAtomically(path, old).ok());
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUid, kGid), 0);
            // The mode includes the setgid bit, which must also survive the replacement.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 02640), 0);
            disk.leaveFree(freePages * 4096);

            const QByteArray fresh = pattern(size, 'A');
            FileFault fault = FileFault::None;
            // The bytes whole, or made in blocks as they are written.
            const bool inBlocks = freePages % 2 == 1;
            // Hands the data to the writer in 3000-byte slices and stops at the first slice the
            // writer refuses, so a full disk can fail mid-stream.
            const ByteBlocks blocks = [&fresh](const auto& write) {
                for (qsizetype at = 0; at < fresh.size(); at += 3000) {
                    if (!write(QByteArrayView(fresh).sliced(at, std::min<qsizetype>(3000, fresh.size() - at)))) return false;
                }
                return true;
            };
            const Result<FileStamp> result = inBlocks ? writeFileAtomically(path, blocks, WriteOptions{}, &fault)
                                                      : writeFileAtomically(path, fresh, WriteOptions{}, &fault);
            const struct stat status = statusOf(path);
            if (result.ok()) {
                ++written;
                EXPECT_EQ(TempDir::read(path), fresh);
                // The stamp returned by a successful write matches the one read back from the file
                // at once.
                EXPECT_EQ(*currentStamp(path), *result);
            } else {
                ++failed;
                // A full disk reports the general Failed fault, and the message names the lack of
                // space.
                EXPECT_EQ(fault, FileFault::Failed);
                EXPECT_TRUE(result.errorMessage().contains(QStringLiteral("there is no space left on the device")))
                    << result.errorMessage().toStdString();
                EXPECT_EQ(TempDir::read(path), old);
            }
            EXPECT_EQ(status.st_uid, kUid);
            EXPECT_EQ(status.st_gid, kGid);
            EXPECT_EQ(status.st_mode & 07777, 02640u);
            EXPECT_EQ(namesIn(disk.path()), QStringList{QStringLiteral("page.html")});
        }
        EXPECT_GT(failed, 0);
        EXPECT_GT(written, 0);
    }
}

// Bytes that cannot all be made leave the old file and no temporary file.
TEST(WriteFileAtomically, BlocksThatCannotBeMadeLeaveTheOldFile) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("page.html"), "old");
    // The first block is written, then the producer reports failure. The writer must drop what it
    // has and keep the old file.
    const ByteBlocks halfMade = [](const auto& write) { return write("first block") && false; };
    FileFault fault = FileFault::None;
    const Result<FileStamp> result = writeFileAtomically(path, halfMade, WriteOptions{}, &fault);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(fault, FileFault::Failed);
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("page.html")});
}

// The link target is made owner-only, so taking its mode for the new file would show up below.
TEST(WriteFileAtomically, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
    TempDir dir;
    const QString target = dir.write(QStringLiteral("outside/secret"), "root only");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString link = dir.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(QFile::link(target, link));

    FileFault fault = FileFault::None;
    // Reading through a symlink is refused with the Link fault.
    EXPECT_FALSE(readFileSnapshot(link, &fault).ok());
    EXPECT_EQ(fault, FileFault::Link);

    ASSERT_TRUE(writeFileAtomically(link, "new").ok());
    EXPECT_EQ(TempDir::read(target), "root only");
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempDir::read(link), "new");
    // A file that replaces a link gets no permissions from the link's target.
    EXPECT_NE(statusOf(link).st_mode & 0777, 0600u);
}

// The page is rewritten in place with the same size, so detecting the change must rest on more
// than the size.
TEST(WriteFileAtomically, ReplacesOnlyTheFileThatWasRead) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("page.html"), "version 1");
    const Result<FileSnapshot> read = readFileSnapshot(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->bytes, "version 1");

    // Another program saves the page in place, with the same size.
    QProcess editor;
    // The path is passed as $0 instead of being pasted into the command, so the shell does not
    // parse it.
    editor.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf 'version 2' > \"$0\""), path});
    ASSERT_TRUE(editor.waitForFinished());
    ASSERT_EQ(editor.exitCode(), 0);

    WriteOptions options;
    options.expected = read->stamp;
    FileFault fault = FileFault::None;
    const Result<FileStamp> written = writeFileAtomically(path, "locked", options, &fault);
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(fault, FileFault::Changed);
    EXPECT_EQ(TempDir::read(path), "version 2");
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("page.html")});

    // Replaced by another file, or removed: the same.
    const Result<FileSnapshot> again = readFileSnapshot(path);
    ASSERT_TRUE(again.ok());
    const QString other = dir.write(QStringLiteral("other"), "version 3");
    ASSERT_TRUE(QFile::remove(path));
    options.expected = again->stamp;
    // The stamp is from the removed file: the write fails and must not create the file.
    EXPECT_FALSE(writeFileAtomically(path, "locked", options).ok());
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(QFile::rename(other, path));
    // A different file now sits at the name; the stale stamp still refuses it.
    EXPECT_FALSE(writeFileAtomically(path, "locked", options).ok());
    EXPECT_EQ(TempDir::read(path), "version 3");

    // A stamp taken just now matches, so the write goes through.
    options.expected = currentStamp(path);
    EXPECT_TRUE(writeFileAtomically(path, "locked", options).ok());
    EXPECT_EQ(TempDir::read(path), "locked");

    WriteOptions fresh;
    // expectAbsent refuses any existing file with the Changed fault but writes a name that does
    // not exist yet.
    fresh.expectAbsent = true;
    EXPECT_FALSE(writeFileAtomically(path, "again", fresh, &fault).ok());
    EXPECT_EQ(fault, FileFault::Changed);
    EXPECT_TRUE(writeFileAtomically(dir.filePath(QStringLiteral("new")), "new", fresh).ok());
}

TEST(WriteFileAtomically, GivesTheOwnerGroupAndModeAsked) {
    TempDir dir;
    WriteOptions options;
    // An explicit owner, group and mode, setgid bit included, are applied to a newly created file.
    options.owner = FileOwner{kUid, kGid, 02750};
    const QString path = dir.filePath(QStringLiteral("backup"));
    ASSERT_TRUE(writeFileAtomically(path, "bytes", options).ok());
    const struct stat status = statusOf(path);
    EXPECT_EQ(status.st_uid, kUid);
    EXPECT_EQ(status.st_gid, kGid);
    EXPECT_EQ(status.st_mode & 07777, 02750u);

    const Result<FileSnapshot> read = readFileSnapshot(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->owner, (FileOwner{kUid, kGid, 02750}));
    // The snapshot reports the owner and mode it read, and a link count of one for a file with a
    // single name.
    EXPECT_EQ(read->linkCount, 1);
}

// A missing path gives Missing. A folder and a named pipe both give NotAFile.
TEST(ReadFileSnapshot, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    FileFault fault = FileFault::None;
    EXPECT_FALSE(readFileSnapshot(dir.filePath(QStringLiteral("none")), &fault).ok());
    EXPECT_EQ(fault, FileFault::Missing);
    EXPECT_FALSE(readFileSnapshot(dir.path(), &fault).ok());
    EXPECT_EQ(fault, FileFault::NotAFile);
    const QString pipe = dir.filePath(QStringLiteral("pipe.html"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    EXPECT_FALSE(readFileSnapshot(pipe, &fault).ok());
    EXPECT_EQ(fault, FileFault::NotAFile);
    // A path ending in a slash names a folder and cannot be written as a file.
    EXPECT_FALSE(writeFileAtomically(dir.path() + u'/', "x").ok());
}

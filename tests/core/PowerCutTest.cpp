// What a power cut at any moment of a job leaves, read off the system calls
// the real program makes (as strace shows them): a page is replaced only after
// a sync that follows every write of its new bytes and the naming of its
// backup, so whatever the disk kept, each page is its original or locked with
// its complete backup. The same trace shows that a job syncs a handful of
// times, not once or more per page.

#include "engine/Backup.h"

#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace selvane;
using selvane::testing::TempDir;
using selvane::testing::installTemplates;

namespace {

struct Call {
    enum class Kind { Write, Link, Rename, SyncFileSystem, Sync };
    Kind kind;
    QString path;  // written or synced file; the new name of a link or rename
    QString from;  // the old name of a link or rename (/proc/self/fd/N for an unnamed file)
    int fd = -1;   // of a write
};

// The successful calls of an strace log written with -y (paths of file
// descriptors shown).
std::vector<Call> readTrace(const QString& logPath) {
    static const QRegularExpression write(QStringLiteral(R"(^(?:p?write64|write)\((\d+)<([^>]*)>(?:\(deleted\))?,.*= \d+$)"));
    // An unnamed file given a name through its descriptor.
    static const QRegularExpression name(
        QString::fromLatin1(R"re(^linkat\(AT_FDCWD(?:<[^>]*>)?, "(/proc/self/fd/\d+)", \d+<([^>]*)>, "([^"]*)".*= 0$)re"));
    static const QRegularExpression move(
        QString::fromLatin1(R"re(^(linkat|renameat2?)\(\d+<([^>]*)>, "([^"]*)", \d+<([^>]*)>, "([^"]*)".*= 0$)re"));
    static const QRegularExpression sync(QStringLiteral(R"(^f(?:data)?sync\(\d+<([^>]*)>(?:\(deleted\))?\)\s*= 0$)"));
    static const QRegularExpression syncfs(QStringLiteral(R"(^syncfs\(.*= 0$)"));

    std::vector<Call> calls;
    const QList<QByteArray> lines = TempDir::read(logPath).split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (const auto m = write.match(line); m.hasMatch()) {
            calls.push_back({Call::Kind::Write, m.captured(2), {}, m.captured(1).toInt()});
        } else if (const auto m1 = name.match(line); m1.hasMatch()) {
            calls.push_back({Call::Kind::Link, m1.captured(2) + u'/' + m1.captured(3), m1.captured(1)});
        } else if (const auto m2 = move.match(line); m2.hasMatch()) {
            const Call::Kind kind = m2.captured(1) == u"linkat" ? Call::Kind::Link : Call::Kind::Rename;
            calls.push_back({kind, m2.captured(4) + u'/' + m2.captured(5), m2.captured(2) + u'/' + m2.captured(3)});
        } else if (const auto m3 = sync.match(line); m3.hasMatch()) {
            calls.push_back({Call::Kind::Sync, m3.captured(1), {}});
        } else if (syncfs.match(line).hasMatch()) {
            calls.push_back({Call::Kind::SyncFileSystem, {}, {}});
        }
    }
    return calls;
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

class PowerCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        ASSERT_FALSE(strace.isEmpty()) << "strace is installed by scripts/test";
        installTemplates(QStringLiteral(SELVANE_BIN_DIR));
        passwordFile = dir.write(QStringLiteral("password.txt"), "open sesame\n");
    }

    // Runs selvane-cli under strace; the calls it made.
    std::vector<Call> traced(const QStringList& arguments) {
        const QString log = dir.filePath(QStringLiteral("trace.log"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The leak checker of a sanitized build cannot run under ptrace.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
        process.start(strace, QStringList{QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-o"), log,
                                          QStringLiteral("-e"),
                                          QStringLiteral("trace=write,pwrite64,linkat,renameat,renameat2,"
                                                         "fsync,fdatasync,syncfs"),
                                          QStringLiteral(SELVANE_BIN_DIR "/selvane-cli")} +
                                  arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return readTrace(log);
    }

    // Whether a call in (after, before) makes `path`'s bytes, or the names in
    // `folder`, durable.
    static bool syncBetween(const std::vector<Call>& calls, qsizetype after, qsizetype before, const QString& path) {
        for (qsizetype i = after + 1; i < before; ++i) {
            const Call& call = calls[static_cast<size_t>(i)];
            if (call.kind == Call::Kind::SyncFileSystem) return true;
            if (call.kind == Call::Kind::Sync && call.path == path) return true;
        }
        return false;
    }

    // What the writes before `before` call the file that has the name `path`
    // then: the name itself, or, for a file written unnamed and named through
    // its descriptor, the descriptor's own path (the folder and "#inode").
    static QString writtenAs(const std::vector<Call>& calls, qsizetype before, const QString& path) {
        for (qsizetype i = before - 1; i >= 0; --i) {
            const Call& call = calls[static_cast<size_t>(i)];
            if (call.kind != Call::Kind::Link || call.path != path) continue;
            if (!call.from.startsWith(u"/proc/self/fd/")) return path;
            const int fd = call.from.mid(14).toInt();
            for (qsizetype w = i - 1; w >= 0; --w) {
                const Call& write = calls[static_cast<size_t>(w)];
                if (write.kind == Call::Kind::Write && write.fd == fd) return write.path;
            }
            return path;
        }
        return path;
    }

    static qsizetype lastWriteBefore(const std::vector<Call>& calls, qsizetype before, const QString& path) {
        qsizetype last = -1;
        for (qsizetype i = 0; i < before; ++i) {
            const Call& call = calls[static_cast<size_t>(i)];
            if (call.kind == Call::Kind::Write && call.path == path) last = i;
        }
        return last;
    }

    static int syncCount(const std::vector<Call>& calls) {
        int count = 0;
        for (const Call& call : calls) {
            if (call.kind == Call::Kind::Sync || call.kind == Call::Kind::SyncFileSystem) ++count;
        }
        return count;
    }

    TempDir dir;
    QString strace;
    QString passwordFile;
};

TEST_F(PowerCutTest, PagesAreReplacedOnlyAfterTheirBytesAndBackupsAreDurable) {
    // Two folders, HTML and PHP pages, and one page with an older backup that
    // the new one replaces (a copy, where the others are second names).
    QStringList pages;
    QHash<QString, QByteArray> originals;
    for (int n = 0; n < 150; ++n) {
        const QString name = QStringLiteral("%1/p%2.%3")
                                 .arg(n % 2 ? QStringLiteral("site") : QStringLiteral("site/sub"))
                                 .arg(n, 3, 10, QLatin1Char('0'))
                                 .arg(n % 5 ? QStringLiteral("html") : QStringLiteral("php"));
        const QByteArray bytes = "<html><body><p>" + QByteArray(3000 + n * 40, char('a' + n % 26)) + "</p></body></html>";
        const QString page = QFileInfo(dir.write(name, bytes)).canonicalFilePath();
        pages.append(page);
        originals.insert(page, bytes);
    }
    dir.write(QStringLiteral("site/p001.html.PreLock"), "an older backup");

    const std::vector<Call> lock = traced({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile,
                                           dir.filePath(QStringLiteral("site"))});
    int copiedBackups = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString backup = BackupPathOf(page);
        EXPECT_EQ(TempDir::read(backup), originals.value(page));

        // The one rename that put the locked page in place.
        std::optional<qsizetype> replaced;
        for (size_t i = 0; i < lock.size(); ++i) {
            if (lock[i].kind == Call::Kind::Rename && lock[i].path == page) {
                EXPECT_FALSE(replaced.has_value());
                replaced = static_cast<qsizetype>(i);
            }
        }
        ASSERT_TRUE(replaced.has_value());
        const QString temp = lock[static_cast<size_t>(*replaced)].from;
        EXPECT_EQ(folderOf(temp), folderOf(page));
        const QString tempFile = writtenAs(lock, *replaced, temp);
        const qsizetype written = lastWriteBefore(lock, *replaced, tempFile);
        ASSERT_GE(written, 0);
        EXPECT_TRUE(syncBetween(lock, written, *replaced, tempFile)) << "the locked bytes may be lost";

        // The backup got its name before, and that name was made durable.
        std::optional<qsizetype> named;
        for (qsizetype i = 0; i < *replaced; ++i) {
            const Call& call = lock[static_cast<size_t>(i)];
            if ((call.kind == Call::Kind::Link || call.kind == Call::Kind::Rename) && call.path == backup) named = i;
        }
        ASSERT_TRUE(named.has_value()) << "no backup before the page was replaced";
        EXPECT_TRUE(syncBetween(lock, *named, *replaced, folderOf(page))) << "the backup's name may be lost";
        const Call& naming = lock[static_cast<size_t>(*named)];
        if (naming.kind == Call::Kind::Rename) {
            ++copiedBackups;
            const QString backupFile = writtenAs(lock, *named, naming.from);
            const qsizetype backupWritten = lastWriteBefore(lock, *named, backupFile);
            ASSERT_GE(backupWritten, 0);
            EXPECT_TRUE(syncBetween(lock, backupWritten, *named, backupFile)) << "the backup's bytes may be lost";
        } else {
            EXPECT_EQ(naming.from, page);  // a second name of the original itself
        }
    }
    EXPECT_EQ(copiedBackups, 1);
    // Three syncs a page before; now a few for the whole job.
    EXPECT_LE(syncCount(lock), 10);

    // Un-lock puts each backup back with one rename, which a power cut either
    // made or did not; nothing of a page is written.
    const std::vector<Call> unlock = traced({QStringLiteral("unlock"), dir.filePath(QStringLiteral("site"))});
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        EXPECT_EQ(TempDir::read(page), originals.value(page));
        EXPECT_FALSE(QFileInfo::exists(BackupPathOf(page)));
        int renames = 0;
        for (const Call& call : unlock) {
            if (call.kind == Call::Kind::Rename && call.path == page && call.from == BackupPathOf(page)) ++renames;
            EXPECT_FALSE(call.kind == Call::Kind::Write && folderOf(call.path) == folderOf(page));
        }
        EXPECT_EQ(renames, 1);
    }
    EXPECT_LE(syncCount(unlock), 2);
}

}  // namespace

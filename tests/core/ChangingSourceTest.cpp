// Sources rewritten by another program while a job locks them into an output
// folder: the output gets the old version or the new one, never a mix; a
// change the job saw is named and the earlier output stays.
#include "cli/CliApp.h"

#include "support/CliSandbox.h"
#include "support/LockedContent.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::TempDir;
using selvane::testing::unlockedContent;

namespace {

constexpr qsizetype kDataSize = 16 * 1024 * 1024;
constexpr qsizetype kPageText = 512 * 1024;

QByteArray pageWith(char fill) {
    return QByteArray("<html><head><title>Big</title></head><body><p>" + QByteArray(kPageText, fill) +
                      "</p></body></html>");
}

// Rewrites the file in place, block by block, as an editor or `cp` over it
// does: the same file, its bytes replaced a little at a time, spread over
// about `spanMs`.
void rewriteInPlace(const QString& path, const QByteArray& bytes, qint64 spanMs) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    constexpr qsizetype kBlock = 64 * 1024;
    const auto pause = std::chrono::microseconds(spanMs * 1000 * kBlock / std::max<qsizetype>(bytes.size(), 1));
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        const auto size = static_cast<size_t>(std::min(kBlock, bytes.size() - at));
        ASSERT_EQ(::pwrite(fd, bytes.constData() + at, size, at), static_cast<ssize_t>(size));
        std::this_thread::sleep_for(pause);
    }
    ::ftruncate(fd, bytes.size());
    ::close(fd);
}

// Which fill a file of one repeated byte holds, or 0 for a mix.
char uniformFill(const QByteArray& bytes) {
    if (bytes.isEmpty()) return 0;
    return bytes.count(bytes[0]) == bytes.size() ? bytes[0] : 0;
}

}  // namespace

// Ten rounds, each rewriting one source (a copied file or a page, in turn) at
// a random moment of a job into the same output folder.
class ChangingSource : public selvane::testing::CliSandbox {};

TEST_F(ChangingSource, RewrittenDuringLockIntoAFolderGivesTheOldOrTheNewVersionNeverAMix) {
    const QString deploy = dir.filePath(QStringLiteral("deploy"));
    const QString data = dir.write(QStringLiteral("site/data.bin"), QByteArray(kDataSize, 'a'));
    const QString page = dir.write(QStringLiteral("site/big.html"), pageWith('a'));
    const QStringList lockInto = lock({QStringLiteral("--output"), deploy, site});

    selvane::testing::CliRun first = selvane::testing::runCli(install, lockInto);
    ASSERT_EQ(first.code, kExitDone) << first.err.toStdString();
    // How long a job over an output folder that holds the site takes.
    QElapsedTimer timer;
    timer.start();
    first = selvane::testing::runCli(install, lockInto);
    const qint64 jobMs = std::max<qint64>(timer.elapsed(), 20);
    ASSERT_EQ(first.code, kExitDone) << first.err.toStdString();

    std::mt19937 random(38);
    // What each source holds before its rewrite, and what its output holds.
    char sourceFill[2] = {'a', 'a'};
    char outputFill[2] = {'a', 'a'};
    int caught = 0;
    for (int round = 0; round < 10; ++round) {
        const int kind = round % 2;  // 0: the copied file, 1: the page
        const char after = static_cast<char>('b' + round);
        // A rewrite that takes a whole job, starting anywhere in the job's
        // first half: most rounds rewrite the file while the job reads it.
        const int delayMs = std::uniform_int_distribution<int>(0, static_cast<int>(jobMs / 2))(random);
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            if (kind == 1) {
                rewriteInPlace(page, pageWith(after), jobMs);
            } else {
                rewriteInPlace(data, QByteArray(kDataSize, after), jobMs);
            }
        });
        const selvane::testing::CliRun run = selvane::testing::runCli(install, lockInto);
        writer.join();
        const std::string where = "round " + std::to_string(round) + " at " + std::to_string(delayMs) + " ms";

        char now = 0;
        if (kind == 1) {
            const QByteArray content = unlockedContent(TempDir::read(deploy + QStringLiteral("/big.html")), "open sesame");
            for (const char fill : {outputFill[kind], sourceFill[kind], after}) {
                if (content.contains(QByteArray("<p>" + QByteArray(kPageText, fill) + "</p>"))) now = fill;
            }
        } else {
            now = uniformFill(TempDir::read(deploy + QStringLiteral("/data.bin")));
        }
        // The earlier output, the source as it was, or as it became.
        EXPECT_TRUE(now == outputFill[kind] || now == sourceFill[kind] || now == after)
            << where << ": the output holds a mix";
        ASSERT_TRUE(run.code == kExitDone || run.code == kExitPartly) << where << run.err.toStdString();
        if (run.code == kExitPartly) {
            ++caught;
            EXPECT_TRUE(run.err.contains(QStringLiteral("changed by another program"))) << where << run.err.toStdString();
            EXPECT_EQ(now, outputFill[kind]) << where << ": the earlier output stays";
        }
        std::cout << "[          ] " << where << " of " << jobMs << " ms: exit " << run.code << ", output '"
                  << (now ? now : '?') << "' (before '" << outputFill[kind] << "', source '" << sourceFill[kind]
                  << "', new '" << after << "')\n";
        sourceFill[kind] = after;
        outputFill[kind] = now;
    }
    std::cout << "[          ] rewrites caught during the job: " << caught << " of 10\n";
}

// The command line on a real terminal: the password prompt without echo and the
// progress line, driven through a pseudo-terminal; and the same command through
// pipes, where neither appears.
#include "jobs/VerifyPage.h"

#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace selvane;
using selvane::testing::TempDir;

namespace {

// Both tests run this binary by its full path, fixed at build time from SELVANE_BIN_DIR.
const QString kCli = QStringLiteral(SELVANE_BIN_DIR "/selvane-cli");

// A minimal page; the mismatch run compares the file with these bytes to show that it was left as
// written.
QByteArray pageBytes() {
    return "<html><head><title>Home</title></head><body><p>Welcome</p></body></html>";
}

// A program run on the slave side of a pseudo-terminal: standard input,
// output and error are all the terminal.
class TerminalRun {
public:
    // Arguments become local 8-bit bytes before the fork, and argv in the child only points into
    // them, so words must outlive execv. forkpty gives the parent the master side in m_master and
    // makes the child's standard streams the slave. A failed execv ends the child with _exit(127),
    // which skips the atexit handlers and destructors that the child inherited from the parent.
    explicit TerminalRun(const QStringList& arguments) {
        QList<QByteArray> words{kCli.toLocal8Bit()};
        for (const QString& argument : arguments) words.append(argument.toLocal8Bit());
        m_pid = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (QByteArray& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // Only the master is closed here; the child is reaped by finish() alone.
    ~TerminalRun() {
        if (m_master >= 0) close(m_master);
    }

    // Reads what the program shows until the text appears (true) or it ends.
    bool waitFor(const QByteArray& text, int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (!m_seen.contains(text)) {
            if (!readSome(static_cast<int>(timeoutMs - timer.elapsed()))) return false;
        }
        return true;
    }

    // Bytes written to the master reach the program as typed keys; the newline ends the line that
    // a prompt reads.
    void type(const QByteArray& text) {
        ASSERT_EQ(write(m_master, text.constData(), static_cast<size_t>(text.size())), text.size());
    }

    // Reads to the end and returns the exit status.
    int finish() {
        while (readSome(60000)) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Includes anything the terminal echoed, so typed text that was echoed back would show up
    // here.
    const QByteArray& seen() const { return m_seen; }

private:
    // poll comes first so that a silent program cannot block read for ever; a timeout, a poll
    // error, end of file and a read error all give false.
    bool readSome(int timeoutMs) {
        if (timeoutMs <= 0) return false;
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0) return false;  // EIO once the program has closed the terminal
        m_seen.append(buffer, n);
        return true;
    }

    pid_t m_pid = -1;
    int m_master = -1;
    QByteArray m_seen;
};

}  // namespace

TEST(TerminalCli, PromptAsksTwiceWithoutEchoAndShowsProgress) {
    TempDir dir;
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes());
    TerminalRun run({QStringLiteral("lock"), page});
    ASSERT_TRUE(run.waitFor("Password: ")) << run.seen().toStdString();
    // Unless the program turns echo off, the terminal copies this text into seen(), which the
    // check after the run catches.
    run.type("pty secret\n");
    ASSERT_TRUE(run.waitFor("Password again: ")) << run.seen().toStdString();
    run.type("pty secret\n");
    EXPECT_EQ(run.finish(), 0) << run.seen().toStdString();

    EXPECT_FALSE(run.seen().contains("pty secret")) << run.seen().toStdString();
    EXPECT_TRUE(run.seen().contains("Page 1 of 1: index.html")) << run.seen().toStdString();
    EXPECT_TRUE(run.seen().contains("1 file(s) have been protected.")) << run.seen().toStdString();
    // The locked page opens with the typed password and no user name.
    EXPECT_TRUE(VerifyLockedPage(page, "pty secret", {}).opened());

    // A second answer that differs locks nothing.
    TempDir other;
    const QString second = other.write(QStringLiteral("index.html"), pageBytes());
    TerminalRun mismatch({QStringLiteral("lock"), second});
    ASSERT_TRUE(mismatch.waitFor("Password: "));
    mismatch.type("one\n");
    ASSERT_TRUE(mismatch.waitFor("Password again: "));
    mismatch.type("other\n");
    // Exit 2 for differing answers; the page bytes are then checked to be unchanged.
    EXPECT_EQ(mismatch.finish(), 2);
    EXPECT_TRUE(mismatch.seen().contains("The two passwords differ")) << mismatch.seen().toStdString();
    EXPECT_EQ(TempDir::read(second), pageBytes());
}

// Under QProcess the three standard streams are pipes, so the password comes from a file.
TEST(TerminalCli, ThroughPipesThereIsNoPromptAndNoProgressLine) {
    TempDir dir;
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes());
    const QString passwordFile = dir.write(QStringLiteral("pw.txt"), "piped\n");
    QProcess process;
    process.start(kCli, {QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, page});
    ASSERT_TRUE(process.waitForFinished(60000));
    // The message after << is built only when the check fails, so on success standard error is
    // still unread for the next line.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray errors = process.readAllStandardError();
    EXPECT_FALSE(errors.contains("Page 1 of")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Password")) << errors.toStdString();
    EXPECT_TRUE(VerifyLockedPage(page, "piped", {}).opened());
}

/*
 * Reads one secret line from standard input with the terminal's echo switched off, then restores
 * the terminal. The saved terminal settings and the echo flag are shared with a signal handler
 * installed for interrupt, terminate and hang-up. If one of these signals arrives while the echo
 * is off, the handler puts the settings back before the signal's default action runs. The previous
 * handlers are reinstated once the line has been read.
 */
#include "cli/TerminalSecret.h"

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace selvane::cli {

namespace {

// Filled by tcgetattr before the echo is switched off; the handler uses it only while g_echoOff is
// 1, so it never restores unsaved settings.
termios g_savedTerminal;
volatile sig_atomic_t g_echoOff = 0;

// An interrupt while the echo is off must not leave the terminal without it.
extern "C" void restoreEchoAndRaise(int signal) {
    if (g_echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

std::optional<QByteArray> readSecretFromTerminal(const QString& prompt) {
    const bool terminal = tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    struct sigaction previous[3];
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    if (terminal) {
        struct sigaction restore {};
        restore.sa_handler = restoreEchoAndRaise;
        sigemptyset(&restore.sa_mask);
        for (int i = 0; i < 3; ++i) sigaction(signals[i], &restore, &previous[i]);
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still echoes the closing newline, so the cursor moves past the prompt even though
        // the typed characters stay hidden.
        quiet.c_lflag |= ECHONL;
        g_echoOff = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // The prompt comes once the echo is off, so nothing typed after it shows.
    const QByteArray promptBytes = prompt.toLocal8Bit();
    std::fwrite(promptBytes.constData(), 1, static_cast<size_t>(promptBytes.size()), stderr);
    std::fflush(stderr);

    QByteArray line;
    bool ended = false;
    while (true) {
        const int c = std::fgetc(stdin);
        if (c == EOF) {
            // A partial line cut off by end of input is returned as typed; only an empty one
            // counts as no answer.
            ended = line.isEmpty();
            break;
        }
        if (c == '\n') break;
        line.append(static_cast<char>(c));
    }

    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
        g_echoOff = 0;
        for (int i = 0; i < 3; ++i) sigaction(signals[i], &previous[i], nullptr);
    } else {
        // Without a terminal no newline was echoed, so one is written to end the prompt's line.
        std::fputc('\n', stderr);
    }
    if (ended) return std::nullopt;
    return line;
}

}  // namespace selvane::cli

/*
 * Output helpers for commands: each line goes through terminalText, and the stream is flushed at
 * once.
 */
#include "cli/Command.h"

#include "cli/TerminalText.h"

namespace selvane::cli {

int Command::fail(const QString& text, int code) {
    m_streams.err << terminalText(text) << '\n';
    m_streams.err.flush();
    return code;
}

void Command::printLines(QTextStream& stream, const QStringList& lines) {
    for (const QString& line : lines) stream << terminalText(line) << '\n';
    stream.flush();
}

}  // namespace selvane::cli

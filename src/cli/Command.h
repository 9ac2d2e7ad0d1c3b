#pragma once

#include "cli/CliApp.h"
#include "cli/CommandOptions.h"

#include <QString>
#include <QStringList>

namespace selvane::cli {

// One command of the command line: it runs once with the options parsed for
// it and returns the exit code; what it reads and says goes through the
// streams it was given.
class Command {
public:
    Command(CliStreams streams, const CliContext& context) : m_streams(streams), m_context(context) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual int run(const CommandOptions& options) = 0;

protected:
    // Says `text` on standard error and returns `code`.
    int fail(const QString& text, int code);
    // One line each, made safe for the terminal.
    static void printLines(QTextStream& stream, const QStringList& lines);

    CliStreams m_streams;
    const CliContext& m_context;
};

}  // namespace selvane::cli

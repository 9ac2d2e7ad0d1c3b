#pragma once

#include "base/InstallFolder.h"
#include "cli/CliStreams.h"

#include <QStringList>

namespace selvane::cli {

// Exit codes of the command line.
inline constexpr int kExitDone = 0;     // every page was done
inline constexpr int kExitPartly = 1;   // some page was not
inline constexpr int kExitUsage = 2;    // bad usage, or settings that cannot be read

struct CliContext {
    InstallFolder installFolder;
    bool inputIsTerminal = false;
};

// Runs one command line (without the program name) and returns the exit code.
int runCommandLine(const QStringList& arguments, CliStreams streams, const CliContext& context);

QString usageText();

}  // namespace selvane::cli

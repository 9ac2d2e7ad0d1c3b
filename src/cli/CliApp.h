#pragma once

#include "cli/CliStreams.h"

#include <QStringList>

namespace selvane::cli {

// Runs one command line (without the program name) and returns the exit code.
int runCommandLine(const QStringList& arguments, CliStreams streams);

QString usageText();

}  // namespace selvane::cli

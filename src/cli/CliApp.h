#pragma once

#include "base/InstallFolder.h"
#include "cli/CliStreams.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace selvane::cli {

// Exit codes of the command line.
inline constexpr int kExitDone = 0;     // every page was done
inline constexpr int kExitPartly = 1;   // some page was not
inline constexpr int kExitUsage = 2;    // bad usage, or settings that cannot be read

struct CliContext {
    InstallFolder installFolder{QString()};
    bool inputIsTerminal = false;
    // Standard error is a terminal: long jobs show a progress line there.
    bool errorIsTerminal = false;
    // Asks for a secret on the terminal without showing what is typed; nothing
    // at the end of input. Unset where there is no terminal to ask on.
    std::function<std::optional<QByteArray>(const QString& prompt)> readSecret;
    // The user's settings folder, shared with the wizard: its default.ini and
    // template.ini come before the installation's. Empty: the installation's only.
    QString userConfigFolder;
};

// Runs one command line (without the program name) and returns the exit code.
int runCommandLine(const QStringList& arguments, CliStreams streams, const CliContext& context);

QString usageText();

}  // namespace selvane::cli

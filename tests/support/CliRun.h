#pragma once

#include "cli/CliApp.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace selvane::testing {

// What one run of the command line gave back.
struct CliRun {
    int code = 0;
    QString out;
    QString err;
};

// Runs the command line in-process with the given context, with `input` as its
// standard input.
inline CliRun runCli(const cli::CliContext& context, const QStringList& arguments, const QString& input = {}) {
    CliRun run;
    QString inputText = input;
    QTextStream in(&inputText);
    QTextStream outStream(&run.out);
    QTextStream errStream(&run.err);
    run.code = cli::runCommandLine(arguments, {in, outStream, errStream}, context);
    outStream.flush();
    errStream.flush();
    return run;
}

// The same over the given installation folder, with no terminal.
inline CliRun runCli(const QString& installFolder, const QStringList& arguments, const QString& input = {}) {
    cli::CliContext context;
    context.installFolder = InstallFolder(installFolder);
    return runCli(context, arguments, input);
}

}  // namespace selvane::testing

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

// Runs the command line in-process over the given installation folder, with
// `input` as its standard input and no terminal.
inline CliRun runCli(const QString& installFolder, const QStringList& arguments,
                     const QString& input = {}) {
    CliRun run;
    QString inputText = input;
    QTextStream in(&inputText);
    QTextStream outStream(&run.out);
    QTextStream errStream(&run.err);
    cli::CliContext context;
    context.installFolder = InstallFolder(installFolder);
    run.code = cli::runCommandLine(arguments, {in, outStream, errStream}, context);
    outStream.flush();
    errStream.flush();
    return run;
}

}  // namespace selvane::testing

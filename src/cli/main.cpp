/*
 * Entry point of selvane-cli. It gathers the arguments without the program's own path, whether
 * standard input and error are terminals, and the install and user settings folders into a
 * CliContext. It then passes that context and the three text streams to runCommandLine, whose
 * result is the exit status.
 */
#include "cli/CliApp.h"
#include "cli/TerminalSecret.h"
#include "store/UserConfig.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The same settings folder as the wizard's.
    QCoreApplication::setApplicationName(QStringLiteral("Selvane"));
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    selvane::cli::CliContext context;
    context.installFolder = selvane::InstallFolder::ofApplication();
    context.inputIsTerminal = isatty(STDIN_FILENO) != 0;
    context.errorIsTerminal = isatty(STDERR_FILENO) != 0;
    // A secret reader is installed only for terminal input; for piped input readSecret stays as
    // CliContext leaves it.
    if (context.inputIsTerminal) context.readSecret = selvane::cli::readSecretFromTerminal;
    context.userConfigFolder = selvane::UserConfig::ofUser().path();
    return selvane::cli::runCommandLine(arguments, {in, out, err}, context);
}

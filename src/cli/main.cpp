#include "cli/CliApp.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const selvane::cli::CliContext context{selvane::InstallFolder::ofApplication(),
                                           isatty(STDIN_FILENO) != 0};
    return selvane::cli::runCommandLine(arguments, {in, out, err}, context);
}

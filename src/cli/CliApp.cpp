#include "cli/CliApp.h"

namespace selvane::cli {

QString usageText() {
    return QStringLiteral(
        "Usage: selvane-cli COMMAND [OPTIONS] [PAGE|FOLDER ...]\n"
        "\n"
        "Password-protects web pages in place; each original is kept beside its page\n"
        "as <page>.PreLock.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help.\n"
        "  --version      Show the version.\n");
}

int runCommandLine(const QStringList& arguments, CliStreams streams) {
    if (arguments.isEmpty() || arguments.first() == QStringLiteral("--help") ||
        arguments.first() == QStringLiteral("-h")) {
        streams.out << usageText();
        streams.out.flush();
        return arguments.isEmpty() ? 2 : 0;
    }
    if (arguments.first() == QStringLiteral("--version")) {
        streams.out << "selvane-cli 5.8\n";
        streams.out.flush();
        return 0;
    }
    streams.err << "Unknown command: " << arguments.first() << "\n\n" << usageText();
    streams.err.flush();
    return 2;
}

}  // namespace selvane::cli

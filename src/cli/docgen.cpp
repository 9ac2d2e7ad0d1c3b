// Writes the manual page and the bash completion of selvane-cli from its help
// text; run by the build.
#include "cli/CliApp.h"
#include "cli/HelpDocs.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// The file is opened with Truncate, so an earlier output is replaced. A short write or a failed
// flush also counts as failure, so main reports a partly written file as an error.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // arguments() includes the program's own path, so exactly four entries means VERSION, MANPAGE
    // and COMPLETION were given. Status 2 marks wrong usage and 1 a failed write.
    if (arguments.size() != 4) {
        std::fputs("usage: selvane-cli-docs VERSION MANPAGE COMPLETION\n", stderr);
        return 2;
    }
    const QString help = selvane::cli::usageText();
    // Both documents are made from the same help text. Because || stops at the first failure, the
    // completion is not written when the manual page fails.
    if (!writeText(arguments[2], selvane::cli::manPageFromHelp(help, arguments[1])) ||
        !writeText(arguments[3], selvane::cli::bashCompletionFromHelp(help))) {
        std::fputs("selvane-cli-docs: cannot write the output files\n", stderr);
        return 1;
    }
    return 0;
}

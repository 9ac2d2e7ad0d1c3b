#pragma once

#include <QString>
#include <QStringList>

namespace selvane::cli {

// The manual page and the shell completion are made from the command's own
// help text at build time, so that they always say what --help says.

// One option line of the help: "  --name VALUE   text".
struct HelpOption {
    QString name;         // "--output"
    QString value;        // "DIR", "FILE.csv", "ask|skip|relock|stop"; empty for a flag
    QStringList text;     // the description, one help line each
    QString shortName = {};  // "-h", when the option has one
};

struct HelpCommand {
    QString name;  // "lock"
    QList<HelpOption> options;
};

struct ParsedHelp {
    QStringList usage;        // the usage lines, without their indent
    QStringList description;  // the paragraphs between the usage and the first option list
    QList<HelpCommand> commands;
    QList<HelpOption> general;  // options after the last list (--help, --version)
    QStringList trailer;        // "Output: ..." and "Exit status: ..." lines
    QStringList examples;       // the command lines under "Examples:", without their indent
};

ParsedHelp parseHelp(const QString& help);

// A roff page in the man(7) macros, section 1.
QString manPageFromHelp(const QString& help, const QString& version);

// A bash completion script: commands first, then each command's options, and
// for an option's value files, folders, variable names or its fixed choices.
QString bashCompletionFromHelp(const QString& help);

}  // namespace selvane::cli

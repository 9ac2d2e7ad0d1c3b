#pragma once

#include <QString>
#include <QStringList>

namespace selvane::cli {

// A file name as the terminal shows it: control characters (escape, carriage
// return, line feed, and the like), which could move the cursor, retitle or
// clear the terminal or start a line of their own, are written visibly as
// \r, \n, \t or \xNN, and so are the marks that turn the direction of text.
QString terminalName(const QString& name);

// Names that the texts of this run may hold (pages, their backups, output
// files): a message that holds one shows it through terminalName, whatever
// control characters it has. Only names that need it are kept.
void noteTerminalNames(const QStringList& names);

// A message for the terminal: the noted names shown through terminalName, the
// messages' own CR LF breaks made plain line breaks, and every other control
// character written visibly.
QString terminalText(const QString& text);

}  // namespace selvane::cli

#pragma once

#include <QString>
#include <QStringList>

namespace selvane {

// The command that edits a text file: the user's editor ($VISUAL, else
// $EDITOR, split as a shell would split it), else the desktop's default
// program for plain text. Never the web browser, which would show a page
// instead of its text. Each element is one argument, the file's path the last
// or in place of the desktop's field code; empty when no editor is known.
QStringList textEditorCommand(const QString& path);

// The desktop's default program for plain text (the first of text/plain in the
// mimeapps.list files, the user's before the system's), as the command that
// opens the file; empty when there is none.
QStringList desktopTextEditorCommand(const QString& path);

}  // namespace selvane

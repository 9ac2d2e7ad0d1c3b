#pragma once

#include "base/Result.h"
#include "engine/LockTypes.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// The message of a template that is missing or cannot give a working login
// form; a second paragraph says what is wrong with a file that exists.
inline constexpr char kTemplateMissingMessage[] = "Specified template file does not exist!";

// Whether a login template can give pages that open: 8-bit text (no UTF-16, no
// zero bytes); a form named "htform" with a field "qvpwd" (user list mode: also
// "qvusr") that a browser sees, not inside a comment, a script, a style or
// other raw text; the tags where the lock inserts its pieces (the first
// "<html>", "<head>", "</head>", "<body", "</body>", "</html>") not inside
// such text either; and none of the placeholders the lock fills after merging
// the template. The error is the reason, in a sentence.
Result<void> CheckLoginTemplateText(const QByteArray& text, LockMode mode);

// kTemplateMissingMessage, followed by the path when there is one.
QString TemplateMissingMessage(const QString& path);

// The check of a template file before a job: an empty path or no such file
// gives TemplateMissingMessage; a file that cannot be read, or whose text
// fails the check above, gives that message followed by the path and the
// reason.
Result<void> CheckLoginTemplateFile(const QString& path, LockMode mode);

}  // namespace selvane

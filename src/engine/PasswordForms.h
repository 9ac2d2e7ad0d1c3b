#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Passwords and user names are text that reaches the engine as bytes: ANSI
// (ISO-8859-1) from settings, projects and the wizard, UTF-8 from the command
// line's password files. Each kind of page receives a typed password in its own
// form, and gets the password in that form at lock time, so one password typed
// into the login box opens every kind of page.

// The text of password bytes: UTF-8 where the bytes are valid UTF-8 holding a
// character beyond ASCII, ISO-8859-1 otherwise.
QString PasswordText(const QByteArray& bytes);

// The form the HTML pages' login script hashes: the low eight bits of each
// UTF-16 code unit of the typed text (for ISO-8859-1 text, its bytes).
QByteArray HtmlPasswordForm(const QByteArray& bytes);

// The form the PHP guard receives: the UTF-8 bytes its login page posts.
QByteArray PhpPasswordForm(const QByteArray& bytes);

// The form the ASP guard's own MD5 hashes, one byte a character: ISO-8859-1.
// A text with characters beyond it cannot be checked there and is refused.
Result<QByteArray> AspPasswordForm(const QByteArray& bytes);

// Lower-cases a password as the login script's toLowerCase() does:
// FoldLikeScript for UTF-8 text, the ISO-8859-1 capitals for 8-bit text. The
// result stays in the encoding it came in.
QByteArray LowerCasePassword(const QByteArray& bytes);

}  // namespace selvane

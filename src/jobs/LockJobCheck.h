#pragma once

#include "base/Result.h"
#include "jobs/LockJob.h"

namespace selvane {

// The message of single-password mode without a password.
inline constexpr char kNoPasswordMessage[] = "Please enter a password.";
// The message of user list mode without a user who could log in.
inline constexpr char kNoUsersMessage[] =
    "The user list has no user with both a user name and a password, so nobody could open the "
    "locked pages. Please add users first.";

// The message of a single-password job that would lock with the password every
// copy of the program starts with.
inline constexpr char kBuiltInPasswordMessage[] =
    "The password is still the initial password that every copy of Selvane starts with, so anybody "
    "could open the locked pages. Please enter a password of your own.";

// Refuses the built-in initial password of single-password mode (the wizard's
// starting value), which everybody who has the program knows.
Result<void> CheckOwnPassword(const LockSettings& settings);

// The first line break or other control character of a password or user name
// (C0 and C1 controls, the line and paragraph separators), as "U+000A"; empty
// when there is none. Nobody can type such a character into a login form, so
// a credential that holds one would lock pages that no one opens.
QString ControlCharacterIn(const QByteArray& text);

// Refuses a password, extra password or user name that holds a control
// character (ControlCharacterIn), naming it by what it is or by its row of
// the user list.
Result<void> CheckCredentialCharacters(const LockSettings& settings);

// The passwords that open a job's pages and are weak (PasswordStrength), each
// named by where it is typed: "the password", "the extra password "<its
// description>"", "the password of the user <name>". Empty when none is.
QStringList WeakPasswords(const LockSettings& settings);

// Said before a job whose pages a weak password opens, naming those
// passwords (never their text); empty when none is weak.
QString WeakPasswordWarning(const LockSettings& settings);

// Whether a lock job would give pages that the right people can open, before a
// page is touched: single-password mode needs a password that is not blank;
// user list mode needs a user with a name and a password (the login form
// refuses empty ones); no credential holds a control character
// (CheckCredentialCharacters); and the job's template must exist and give a working
// login form (CheckLoginTemplateFile). The error is the message to show.
Result<void> CheckLockRequest(const LockJobRequest& request);

}  // namespace selvane

#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Why a page did not open.
enum class VerifyFault {
    None,
    Unreadable,     // the file cannot be read
    NotLocked,      // the page carries no protection of ours
    NeedsUser,      // a page of a user list, and no user name was given
    WrongPassword,  // the password (with the user name) does not open it
    Unsupported,    // a kind of protection this check cannot open
};

struct VerifyOutcome {
    VerifyFault fault = VerifyFault::None;
    QString reason;  // for the user; empty when the page opened
    bool opened() const { return fault == VerifyFault::None; }
};

// Whether a locked HTML page opens with the password (and, for pages of a user
// list, the user name), worked out as the page's own login script does: the
// entry of the password is looked up and unsealed, the check value compared,
// and the content decrypted. A page counts as opened only when its decrypted
// content carries the script block every locked content ends with, so a
// password that merely matches the one-byte check value does not pass.
VerifyOutcome OpenHtmlPage(const QByteArray& pageBytes, const QByteArray& password,
                           const QByteArray& user);

// Whether the guard of a locked PHP or ASP page lets the password (and user)
// in: their digests are in the guard's lists, after the guard's own letter-case
// folding.
VerifyOutcome OpenServerPage(const QByteArray& pageBytes, const QByteArray& password,
                             const QByteArray& user);

// Reads the page at the path and checks it by its kind (the extension decides,
// as it does for locking).
VerifyOutcome VerifyLockedPage(const QString& path, const QByteArray& password,
                               const QByteArray& user);

}  // namespace selvane

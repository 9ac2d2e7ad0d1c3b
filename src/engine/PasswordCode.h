#pragma once

#include "base/Result.h"
#include "lists/ExtraPassword.h"
#include "lists/TUserList.h"

#include <QByteArray>

namespace selvane {

// The alphabet of password codes and of encoded cipher text.
inline constexpr char kCodeAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The salt put in front of a single-mode password before it becomes an entry.
inline constexpr char kPasswordSalt[] = "kiyu";

// Lower-cases a password as the login script's toLowerCase() does for the
// characters of the 8-bit page code page: A-Z and the Latin-1 capitals
// (0xC0-0xDE but the multiplication sign). Both sides must fold alike, or a
// password with an accented capital would never open its page.
QByteArray LowerCaseLikeScript(const QByteArray& text);

// The 22-character code of a text: MD5 over its bytes, read out six bits at a
// time in the way the login script reads them.
QByteArray MakePasswordCode(const QByteArray& text);

// XOR of the character codes of a password code (0..127).
int CheckValue(const QByteArray& passwordCode);

// The check value as the page stores it: two uppercase hexadecimal digits.
QByteArray CheckValueText(const QByteArray& passwordCode);

// The entry string of single mode with extra passwords: one entry for the main
// password, then one for each extra password in list order. Each entry seals the
// main password under its own salted password. Passwords are lowercased when
// passwordsIgnoreCase is set. A password that would make a cipher key longer
// than the cipher accepts is refused with an error that names it.
Result<QByteArray> BuildExtraPasswordEntries(const QByteArray& mainPassword,
                                             const ExtraPasswordList& extraPasswords,
                                             bool passwordsIgnoreCase);

// The entry string of multi-user mode: one entry per user, in chain order, each
// sealing the job's master password under the user's name and password.
Result<QByteArray> BuildUserEntries(const QByteArray& masterPassword, const UserChainList& users,
                                    bool passwordsIgnoreCase, bool userNamesIgnoreCase);

}  // namespace selvane

#pragma once

#include <QByteArray>

namespace selvane {

// Each of these is the text of one file under resources/script/, carried into
// the program by the build byte for byte.

// The login script's declaration of the code alphabet, `tab` (alphabet.js).
QByteArray ScriptAlphabetDeclaration();

// The script functions that compute a password code in the browser: MHHHHH,
// bb128, ss2b, sadf, rrrll, cmn, ff, gg, hh, ii, then Cmmmmm (MD5), each group
// ended by a line break as the login script places them (password-code.js).
QByteArray ScriptPasswordCodeFunctions();

// The script functions that decode and decrypt content: CDDDD, xabc, XDDDD,
// b128tty and cc1r2 (cipher.js).
QByteArray ScriptCipherFunctions();

}  // namespace selvane

#pragma once

#include "engine/LockSettings.h"

#include <QByteArray>

namespace selvane {

// The script and style pieces that restrict what a visitor can do with a page.
// The content option block is appended to the content before it is encrypted,
// so it acts in the unlocked page; the page option block is part of the tail of
// the login page, so it acts while the login page is shown.
QByteArray ContentOptionBlock(const LockSettings& settings);
QByteArray PageOptionBlock(const LockSettings& settings);

// The pieces themselves, for the server guards' option script, which joins the
// same texts in an order of its own. Each piece is one line of script that ends
// in a statement or a block, so pieces can be joined with nothing between them.
namespace optionpieces {

// Which flag the preamble declares: the content block's "w789" or the login
// page's "isOff", which the off-line guard sets and the referrer guard reads.
enum class PreambleFlag { Content, Page };

QByteArray Preamble(PreambleFlag flag);
QByteArray RightClickGuard();
QByteArray SelectionGuard();
QByteArray StatusBarGuard();
QByteArray OfflineGuard();
// Sends the visitor away unless the referring page or the opener window carries
// the domain (lower-cased). Both texts are escaped for the script's string
// literals, so a setting can never change what the script does.
QByteArray ReferrerGuard(const QByteArray& domain, bool blankPage, const QByteArray& redirectTo);
QByteArray PrintStyle();

// Whether the referrer guard is part of the login page for these settings.
bool WantsReferrerGuard(bool refer, const QByteArray& domain);

}  // namespace optionpieces

// Escapes bytes for a JavaScript string literal in single or double quotes that
// sits inside an HTML script element or a server script block: backslashes,
// quotes and control characters become escape sequences, and "<" and ">" become
// \x3C and \x3E so that neither "</script>", "<%", "%>" nor "?>" can appear.
// Bytes from 0x80 up stay as they are (they are characters of the page's code
// page).
QByteArray EscapeJavaScriptString(const QByteArray& text);

}  // namespace selvane

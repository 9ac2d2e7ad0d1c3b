#pragma once

#include <QByteArray>
#include <QString>

namespace selvane {

// Case-insensitive passwords and user names are compared in one folded form,
// the one the login pages make in the browser: JavaScript's
// String.prototype.toLowerCase(). That is Unicode's full lower-casing without a
// language ("İ" becomes "i" and a combining dot above), with one rule of
// context: a capital sigma that ends a word becomes "ς", any other "σ".
// No normalisation takes place: "é" typed as "e" and a combining accent stays
// two characters, as in the browser.
QString FoldLikeScript(const QString& text);

// The first character of the text that another Unicode version may fold
// differently: one this program's Unicode tables do not know yet. Browsers and
// servers update theirs on their own schedule, so such a character could fold
// one way when locking and another way at the login. Empty when there is none.
QString CharacterNotFoldedAlike(const QString& text);

// What a server guard needs to fold typed UTF-8 text exactly as FoldLikeScript
// does, as a PHP expression of ASCII text: array(lower, cased, ignorable).
// `lower` lists every character whose lower case differs from it (but the
// capital sigma) as "41:61,130:69 307,..." (hexadecimal code points); `cased`
// and `ignorable` list the cased and the case-ignorable characters as ranges
// "41-5a,61-7a,aa,...". The table is the same for every guard, so it tells
// nothing about the texts a guard checks.
QByteArray PhpFoldTable();

// The table of a guard that folds nothing.
inline constexpr char kPhpNoFoldTable[] = "array('', '', '')";

// The PHP functions `name($text, $table)` (with helpers `name_in` and
// `name_chr`) that fold UTF-8 text with PhpFoldTable; text that is not UTF-8
// comes back as it is.
QByteArray PhpFoldFunction(const QByteArray& name);

}  // namespace selvane

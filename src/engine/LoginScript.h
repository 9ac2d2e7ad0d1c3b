#pragma once

#include "engine/LockSettings.h"
#include "engine/LockTypes.h"
#include "engine/LoginTexts.h"

#include <QByteArray>

namespace selvane {

// Placeholders the login script leaves in its text: the page assembly replaces
// them once it knows whether the body tag calls ht_check() itself.
inline constexpr char kDocumentClosePlaceholder[] = "<#DOCUMENTCLOSEFIREFOX>";
inline constexpr char kRefreshPagePlaceholder[] = "<#REFRESHPAGE>";

// What the login script of one page is made of besides the settings.
struct LoginScriptInput {
    LockMode lockMode = LockMode::Single;
    ProtectionType protectionType = ProtectionType::Page;
    // The elements of the array that carries the encrypted content.
    QByteArray chunkArray;
    // The check value of the content key: two uppercase hexadecimal digits.
    QByteArray checkValueText;
    // The entries that open the page: the extra-password entries of single mode
    // (used only with MorePasswords) or the user entries of multi-user mode.
    QByteArray entryString;
    // The content is UTF-8: the script decodes it after decryption, so that
    // characters beyond the 8-bit page code page come back as they were, also
    // inside scripts, styles and comments.
    bool utf8Content = false;
    // The language tag the page declares: the built-in texts come in its
    // language (LoginTexts).
    QByteArray language;
};

// The whole script element that a locked page carries: it tries a password from
// the address or a cookie, shows the login form otherwise, checks a password,
// remembers the login as the protection type asks, and decrypts and writes the
// content. Texts from the settings are escaped for the string literals they
// land in. Only the two placeholders above remain in the text.
QByteArray BuildLoginScript(const LockSettings& settings, const LoginScriptInput& input);

// Bytes written inside a double- or single-quoted script string literal so that
// the literal holds exactly these bytes: backslash, both quotes and "<" are
// escaped (so neither "</script>" nor "<!--" can end or change the element), and
// so is every byte outside printable ASCII (line breaks among them), which keeps
// the script independent of the page's character set.
QByteArray EscapeForScriptString(const QByteArray& text);

// The script function AREDIRECT(msg1) of strong pages: on an interactive
// attempt (msg1 1) the error counter that the settings ask for after a wrong
// password. Strong pages tell the wrong password themselves: in the template's
// message element where it has one, else by the alert (AlertLiteral) or in a
// message element they add. The compatible login script has its own AREDIRECT
// with the alert, or htwrong() where the settings ask for no alert.
QByteArray WrongPasswordFunction(const LockSettings& settings, const LoginTexts& texts);

// The message a wrong password gets, as the inside of a script string: the
// alert text of the settings, or the built-in text in the language of `texts`
// where that is blank or the shipped default.
QByteArray WrongPasswordLiteral(const LockSettings& settings, const LoginTexts& texts);

// The same for the alert the settings ask for; empty when they ask for none.
QByteArray AlertLiteral(const LockSettings& settings, const LoginTexts& texts);

// The script function htwrong(text): shows the message in the page's live
// region "htmsg" (or one it adds to the form) and selects the password field's
// text.
QByteArray InlineMessageFunction();

// What replaces <#DOCUMENTCLOSEFIREFOX>: closing the written document, so the
// content's load events fire, and again under StopLoading as before.
QByteArray DocumentCloseStatement(const LockSettings& settings);

// What replaces <#REFRESHPAGE>: the reload for one browser, only when Refresh is
// set and the body tag got the onload attribute; else nothing.
QByteArray RefreshPageStatement(const LockSettings& settings, bool onloadAttributeInserted);

}  // namespace selvane

/*
 * Locks .php, .asp and .aspx pages on the server side by putting a login guard in front of the
 * page's own code. ProtectServerPage drives the work: it fills PROTECT_OPTIONS from the settings,
 * converts passwords into the form the guard hashes, and reads the page, or for a page guarded
 * before its backup, and checks that it is 8-bit text. It then builds the login box from the
 * template and an option script, fills the guard's #-placeholders and composes the page. A plan is
 * handed to WriteLockedPage. In guards filled by FillGuard, names and passwords appear only as MD5
 * digests, compared with digests of what is posted or kept in cookies.
 */
#include "server/ProtectPhp.h"

#include "base/FileIo.h"
#include "engine/Backup.h"
#include "engine/CaseFold.h"
#include "engine/PageCommit.h"
#include "engine/OptionScripts.h"
#include "engine/PageDecoding.h"
#include "engine/PasswordForms.h"
#include "server/GuardPlacement.h"
#include "server/ProtectAsp.h"
#include "server/Umd5.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <utility>

namespace selvane {

namespace {

// The guard in front of ".php" pages. Everything inside the outer block runs at
// most once per request, so a page carrying two guards, or including another
// protected page, checks the login once. Posted fields and cookies that are not
// plain strings count as a wrong login, and digests are compared in constant
// time with hash_equals. Login cookies are written the way the HTML pages'
// login script writes and reads them (JavaScript's escape()), so a login
// remembered on one kind of page opens the other.
constexpr char kPhpGuard[] = R"php(
<?php
if (!defined('QORV_IS_PROTECTED'))
{
define('QORV_IS_PROTECTED', true);
define('PASS_MODE',#PASS_MODE);
$PASSINFO = array(#PASSINFO);
$USERPASSINFO = array(#USERPASSINFO);
define('ENCRYPT_MODE',#ENCRYPT_MODE);
define('COOKIE_DAYS',#COOKIE_DAYS);
define('ALERT_MESS',#ALERT_MESS);
define('STR_MESS',"#STR_MESS");
define('REDIRECT',#REDIRECT);
define('REDIRECT_URL',"#REDIRECT_URL");
define('REDIRECT_TARGET',"#REDIRECT_TARGET");
define('MAX_ATTEMP',#MAX_ATTEMP);
define('USER_SENSITIVE',#USER_SENSITIVE);
define('PASS_SENSITIVE',#PASS_SENSITIVE);
$FOLDINFO = #FOLDINFO;
#FOLDFUNCTION
function qorv_utf8($code)
{
	if ($code < 0x80) return chr($code);
	if ($code < 0x800) return chr(0xC0 | ($code >> 6)) . chr(0x80 | ($code & 0x3F));
	if ($code < 0x10000) return chr(0xE0 | ($code >> 12)) . chr(0x80 | (($code >> 6) & 0x3F)) . chr(0x80 | ($code & 0x3F));
	return chr(0xF0 | ($code >> 18)) . chr(0x80 | (($code >> 12) & 0x3F)) . chr(0x80 | (($code >> 6) & 0x3F)) . chr(0x80 | ($code & 0x3F));
}
function qorv_cookie_escape($text)
{
	$chars = preg_split('//u', $text, -1, PREG_SPLIT_NO_EMPTY);
	if ($chars === false) $chars = str_split($text);
	$out = '';
	foreach ($chars as $ch)
	{
		$code = ord($ch[0]);
		$n = strlen($ch);
		if ($n == 2) $code = (($code & 0x1F) << 6) | (ord($ch[1]) & 0x3F);
		if ($n == 3) $code = (($code & 0x0F) << 12) | ((ord($ch[1]) & 0x3F) << 6) | (ord($ch[2]) & 0x3F);
		if ($n == 4) $code = (($code & 0x07) << 18) | ((ord($ch[1]) & 0x3F) << 12) | ((ord($ch[2]) & 0x3F) << 6) | (ord($ch[3]) & 0x3F);
		if ($n == 1 && preg_match('/^[A-Za-z0-9@*_+.\/-]$/', $ch)) $out .= $ch;
		else if ($code < 0x100) $out .= sprintf('%%%02X', $code);
		else if ($code < 0x10000) $out .= sprintf('%%u%04X', $code);
		else $out .= sprintf('%%u%04X%%u%04X', 0xD800 | (($code - 0x10000) >> 10), 0xDC00 | (($code - 0x10000) & 0x3FF));
	}
	return $out;
}
function qorv_cookie_text($value)
{
	if (!preg_match('//u', $value)) $value = preg_replace_callback('/[\x80-\xFF]/', function ($m) { return qorv_utf8(ord($m[0])); }, $value);
	return preg_replace_callback('/%u(D[89AB][0-9A-F]{2})%u(D[C-F][0-9A-F]{2})|%u([0-9A-F]{4})/i', function ($m)
	{
		if (isset($m[3]) && $m[3] !== '') return qorv_utf8(hexdec($m[3]));
		return qorv_utf8(0x10000 + ((hexdec($m[1]) - 0xD800) << 10) + (hexdec($m[2]) - 0xDC00));
	}, $value);
}
function qorv_cookie_readings($value)
{
	$readings = array($value);
	if (strpos($value, '+') !== false) $readings[] = preg_replace('/\+/', ' ', $value, 1);
	foreach ($readings as $reading)
	{
		$text = qorv_cookie_text($reading);
		if (!in_array($text, $readings, true)) $readings[] = $text;
	}
	return $readings;
}
function save_cookie($user,$pass)
{
	if (ENCRYPT_MODE == 0) return;
	$expire = (ENCRYPT_MODE == 2) ? time() + COOKIE_DAYS * 24 * 60 * 60 : 0;
	if (isset($user)) setrawcookie('qvusr', qorv_cookie_escape($user), $expire, '/');
	setrawcookie('qvpwd', qorv_cookie_escape($pass), $expire, '/');
}
function check_postinfo()
{
	global $PASSINFO, $USERPASSINFO, $FOLDINFO;
	if (PASS_MODE)
	{
		if (!isset($_POST['qvpwd'])) return -1;
		$pass = $_POST['qvpwd'];
		if (!is_string($pass)) return -2;
		if (!PASS_SENSITIVE) $pass = qorv_fold($pass, $FOLDINFO);
		$passHash = md5($pass);
		foreach ((array)$PASSINFO as $item)
		{
			if (is_string($item) && hash_equals($item, $passHash))
			{
				save_cookie(NULL, $pass);
				unset($_POST['qvpwd']);
				return 1;
			}
		}
		return -2;
	}
	if (!isset($_POST['qvusr']) || !isset($_POST['qvpwd'])) return -1;
	$user = $_POST['qvusr'];
	$pass = $_POST['qvpwd'];
	if (!is_string($user) || !is_string($pass)) return -2;
	if (!USER_SENSITIVE) $user = qorv_fold($user, $FOLDINFO);
	if (!PASS_SENSITIVE) $pass = qorv_fold($pass, $FOLDINFO);
	$userHash = md5($user);
	$passHash = md5($pass);
	foreach ((array)$USERPASSINFO as $item)
	{
		if (is_array($item) && count($item) == 2 && is_string($item[0]) && is_string($item[1])
			&& hash_equals($item[0], $userHash) && hash_equals($item[1], $passHash))
		{
			save_cookie($user, $pass);
			unset($_POST['qvusr']);
			unset($_POST['qvpwd']);
			return 1;
		}
	}
	return -2;
}
function check_cookie()
{
	global $PASSINFO, $USERPASSINFO;
	// A Page type login lasts one request: cookies never open the page.
	if (ENCRYPT_MODE == 0) return false;
	if (!isset($_COOKIE['qvpwd']) || !is_string($_COOKIE['qvpwd'])) return false;
	// The HTML pages' login script writes the first blank of a cookie value as
	// "+", which PHP leaves as it is, and escapes other characters the way
	// JavaScript's escape() does, which PHP does not undo: those readings are
	// tried as well.
	$passes = qorv_cookie_readings($_COOKIE['qvpwd']);
	if (PASS_MODE)
	{
		foreach ($passes as $pass)
		{
			$passHash = md5($pass);
			foreach ((array)$PASSINFO as $item)
			{
				if (is_string($item) && hash_equals($item, $passHash))
				{
					save_cookie(NULL, $pass);
					return true;
				}
			}
		}
		return false;
	}
	if (!isset($_COOKIE['qvusr']) || !is_string($_COOKIE['qvusr'])) return false;
	$users = qorv_cookie_readings($_COOKIE['qvusr']);
	foreach ($users as $user)
	{
		foreach ($passes as $pass)
		{
			$userHash = md5($user);
			$passHash = md5($pass);
			foreach ((array)$USERPASSINFO as $item)
			{
				if (is_array($item) && count($item) == 2 && is_string($item[0]) && is_string($item[1])
					&& hash_equals($item[0], $userHash) && hash_equals($item[1], $passHash))
				{
					save_cookie($user, $pass);
					return true;
				}
			}
		}
	}
	return false;
}
function show_login()
{
	if (!headers_sent()) header('Referrer-Policy: no-referrer');
?>
#LOGINBOXTEMPLATE
<?php
	exit();
}
function alert_and_redirect()
{
	if (!ALERT_MESS && !REDIRECT) return;
	$script = "<script language='JavaScript'>";
	if (ALERT_MESS) $script .= 'alert("' . STR_MESS . '");';
	if (REDIRECT)
	{
		$tries = 0;
		if (isset($_COOKIE['errtries']) && is_string($_COOKIE['errtries'])) $tries = intval($_COOKIE['errtries']);
		setcookie('errtries', strval($tries + 1), 0, '/');
		if ($tries >= MAX_ATTEMP) $script .= 'window.open("' . REDIRECT_URL . '","' . REDIRECT_TARGET . '");';
	}
	$script .= "</script>";
	echo $script;
}
function check_valid()
{
	$result = check_postinfo();
	if ($result == -2)
	{
		alert_and_redirect();
		show_login();
	}
	else if ($result == -1)
	{
		if (!check_cookie()) show_login();
	}
}
// Neither the login page nor the protected page may be kept by a cache.
if (!headers_sent()) header('Cache-Control: no-store');
check_valid();
}
?>)php";

// Replaces the template's htaction() so that submitting the login form posts it to the page
// itself. Calling HTMLFormElement.prototype.submit reaches the built-in method even when the form
// holds a field named submit that would hide form.submit.
constexpr char kServerSubmitHandler[] =
    "function htaction(){HTMLFormElement.prototype.submit.call(document.htform);}\r\n";

// Turns every line end into CR LF. Bare CRs are dropped first, so text already in CR LF form comes
// out as "\r\n", not "\r\r\n", and a lone CR vanishes.
QByteArray WithCrLf(QByteArray text) {
    text.replace('\r', QByteArray());
    text.replace('\n', "\r\n");
    return text;
}

// Replaces the first occurrence of `find` in `text`; nothing when it is absent.
void ReplaceFirst(QByteArray& text, const QByteArray& find, const QByteArray& with) {
    const qsizetype at = text.indexOf(find);
    if (at >= 0) text.replace(at, find.size(), with);
}

// Both PHP and VBScript read these words as boolean literals, so one value fits the define(...)
// lines and the VBScript assignments alike.
QByteArray BoolText(bool value) {
    return value ? "true" : "false";
}

// Every failure in this file is reported through this one error box with an Ok button; the caller
// then returns false.
void ShowError(UserInteraction& interaction, const QString& text) {
    interaction.notify(MessageIcon::Error, text, MessageButtons::Ok);
}

// Bytes that the protector cannot put a guard in front of: UTF-16 text and
// anything holding zero bytes would end up as a broken script.
bool IsEightBitText(const QByteArray& bytes) {
    // An empty array passes. UTF-16 text without a byte-order mark is still caught as long as it
    // holds any ASCII character, since each of those carries a zero byte.
    return !HasUtf16ByteOrderMark(bytes) && !bytes.contains('\0');
}

}  // namespace

// The PHP guard, placeholders unfilled, without the raw string's leading line break and with CR LF
// line ends. At run time check_valid calls check_postinfo, which returns -1 when no login was
// posted, -2 for a wrong or non-string post and 1 for a match. On a match the login fields are
// removed from $_POST, so the page below the guard no longer finds them. On -2 the alert script
// and the login box are sent, -1 falls back to check_cookie, and show_login ends the request with
// exit().
QByteArray PhpGuardText() {
    // save_cookie writes values through qorv_cookie_escape. It keeps A-Z, a-z, 0-9 and @*_+./- as
    // they are and writes other characters below U+0100 as %XX, so é becomes "%E9". Characters up
    // to U+FFFF become %uXXXX, so € becomes "%u20AC", and higher ones become two %u surrogate
    // halves. check_cookie tries each value as it came, with its first "+" read as a blank, and
    // with %u sequences turned into UTF-8; bytes 0x80 to 0xFF of a value that is not valid UTF-8
    // are widened to UTF-8 first.
    return WithCrLf(QByteArray(kPhpGuard).mid(1));
}

// Copies the settings field by field into a fresh record; only a few values are shaped on the way,
// as noted below. UserChain points into `settings`, so the record must not outlive it.
PROTECT_OPTIONS FillProtectOptions(const LockSettings& settings) {
    PROTECT_OPTIONS options;
    options.MakeBackup = settings.MakeBackup;
    // Multi-user mode only points at the settings' chain; UsePasswordForms later repoints it at a
    // converted copy.
    options.LockMode = settings.SingleMode ? LockMode::Single : LockMode::MultiUser;
    if (options.LockMode == LockMode::MultiUser) {
        options.UserChain = &settings.UserChain;
    } else {
        // Single mode always yields at least one entry, the trimmed main password. Extra passwords
        // are appended only while MorePasswords is set.
        options.Passwords.append(settings.SinglePassword.trimmed());
        if (settings.MorePasswords) {
            for (const ExtraPassword& extra : settings.ExtraPasswords) options.Passwords.append(extra.Password);
        }
    }
    options.ProtectionType = protectionTypeFromIndex(settings.ProtectionType);
    options.CookieDays = settings.CookieDays;
    options.Alert = settings.Alert;
    options.EdtAlert = settings.EdtAlert.trimmed();
    options.Redirect = settings.Redirect;
    options.EdtRedirect = settings.EdtRedirect.trimmed();
    options.RedirectTarget = settings.RedirectTarget.trimmed();
    // An empty target falls back to "_self", so the guard's window.open always receives a target
    // name.
    if (options.RedirectTarget.isEmpty()) options.RedirectTarget = "_self";
    options.ErrorAttempts = settings.ErrorAttempts;
    options.UserCase = settings.UserCase;
    options.PassCase = settings.PassCase;
    options.RightClick = settings.RightClick;
    options.Print = settings.Print;
    options.TextSelection = settings.TextSelection;
    options.Offline = settings.Offline;
    options.Link = settings.Link;
    options.Refer = settings.Refer;
    options.EdtRefer = settings.EdtRefer;
    options.BlankOrRedirectTo = settings.BlankOrRedirectTo;
    options.EdtRedirectTo = settings.EdtRedirectTo;
    options.DisableRememberUser = settings.DisableRememberUser;
    options.DisableRememberPass = settings.DisableRememberPass;
    options.TemplatePath = settings.TemplatePath;
    options.PhpSiteId = settings.PhpSiteId;
    options.PhpSecret = settings.PhpSecret;
    return options;
}

// Decides whether a page carries a guard already by looking only at its last non-blank characters
// for either end mark, ignoring ASCII case. A page with a byte-order mark is decoded first so that
// the mark is found in its text rather than in its encoded bytes.
bool IsServerPageProtected(const QByteArray& fileBytes) {
    // Only the end counts: a page without a byte-order mark is looked at in
    // its own bytes, with no decoded or lower-cased copy.
    const QByteArray decoded = HasByteOrderMark(fileBytes) ? DecodePageBytes(fileBytes) : fileBytes;
    const QByteArrayView text = WithoutTrailingWhiteSpace(decoded);
    // The marks are ASCII: no other byte folds into one of their letters.
    const auto endsWithFolded = [&text](QByteArrayView mark) {
        // The size test keeps last() in range: a text shorter than a mark never counts as
        // protected.
        return text.size() >= mark.size() && text.last(mark.size()).compare(mark, Qt::CaseInsensitive) == 0;
    };
    return endsWithFolded(kPageComment) || endsWithFolded(kProductComment);
}

// Edits the login template as text, touching only the first match of each pattern.
// autocomplete="off" goes after the user field (multi-user mode only) and after the password
// field, each in double- or single-quoted form. The form named htform gets method="post", and its
// javascript:htaction() action, in any of three quotings, is removed so that the form posts to the
// page's own URL. A field or form whose name is written any other way is left unchanged.
QByteArray AdaptLoginTemplate(const QByteArray& templateText, const PROTECT_OPTIONS& options) {
    QByteArray text = templateText;
    if (options.LockMode == LockMode::MultiUser && options.DisableRememberUser) {
        ReplaceFirst(text, "name=\"qvusr\"", "name=\"qvusr\" autocomplete=\"off\"");
        ReplaceFirst(text, "name='qvusr'", "name='qvusr' autocomplete=\"off\"");
    }
    if (options.DisableRememberPass) {
        ReplaceFirst(text, "name=\"qvpwd\"", "name=\"qvpwd\" autocomplete=\"off\"");
        ReplaceFirst(text, "name='qvpwd'", "name='qvpwd' autocomplete=\"off\"");
    }
    ReplaceFirst(text, "name=\"htform\"", "name=\"htform\" method=\"post\"");
    ReplaceFirst(text, "action=\"javascript:htaction()\"", {});
    ReplaceFirst(text, "action='javascript:htaction()'", {});
    ReplaceFirst(text, "action=javascript:htaction()", {});
    return text;
}

// Builds the block of browser-side options. With loginBox true it is for the login page: it
// focuses the first field (the password in single mode, the user name otherwise), installs the
// posting htaction() and may add the referrer guard. With false it goes into the protected page
// itself, where only the page-level guards apply. The print style is appended after the closing
// script tag.
QByteArray BuildOptionScript(const PROTECT_OPTIONS& options, bool loginBox) {
    using namespace optionpieces;
    QByteArray script = "<script language=\"JavaScript\">\r\n";
    if (loginBox) {
        script += options.LockMode == LockMode::Single
                      ? "if (document.htform.qvpwd) document.htform.qvpwd.focus();\r\n"
                      : "if (document.htform.qvusr) document.htform.qvusr.focus();\r\n";
    }
    // The templates' forms call htaction() on submit and then cancel the
    // default action; on a server login page it posts the form.
    if (loginBox) script += kServerSubmitHandler;
    script += Preamble(PreambleFlag::Page);
    if (options.RightClick) script += RightClickGuard();
    if (options.TextSelection) script += SelectionGuard();
    if (options.Offline) script += OfflineGuard();
    if (options.Link) script += StatusBarGuard();
    // The referrer check is only put on the login page, never into the protected page's own option
    // script.
    if (loginBox && WantsReferrerGuard(options.Refer, options.EdtRefer)) {
        script += ReferrerGuard(options.EdtRefer, options.BlankOrRedirectTo, options.EdtRedirectTo);
    }
    script += "</script>\r\n";
    if (options.Print) script += PrintStyle() + "\r\n";
    return script;
}

// Builds quoted MD5 digests of the single-mode passwords, joined by commas, to fill the guard's
// array(...) or Array(...). PassCase means the case is ignored: the digest is then taken of the
// lower-cased password, matching the guard, which folds posted passwords when PASS_SENSITIVE is
// false. For passwords "Ab" and "cd" with PassCase set, the digests are of "ab" and "cd".
QByteArray PasswordHashList(const PROTECT_OPTIONS& options) {
    QByteArrayList entries;
    for (const QByteArray& password : options.Passwords) {
        entries.append(QByteArray("\"" + CalcMD5(options.PassCase ? LowerCasePassword(password) : password) + "\""));
    }
    return entries.join(',');
}

// Each user becomes array("<name digest>","<password digest>"), the pair that both guards read as
// item(0)/item(1) or $item[0]/$item[1]. VBScript's Array and PHP's array both read this text. No
// chain (single mode) or an empty chain gives an empty list.
QByteArray UserHashList(const PROTECT_OPTIONS& options) {
    if (options.UserChain == nullptr) return {};
    QByteArrayList entries;
    for (const TUserList& user : *options.UserChain) {
        const QByteArray name = options.UserCase ? LowerCasePassword(user.User) : user.User;
        const QByteArray password = options.PassCase ? LowerCasePassword(user.Password) : user.Password;
        entries.append(QByteArray("array(\"" + CalcMD5(name) + "\",\"" + CalcMD5(password) + "\")"));
    }
    return entries.join(',');
}

// Escapes for a PHP double-quoted literal: a backslash goes before each backslash, quote and
// dollar, so that no escape sequence or variable interpolation is read. For example a$b"c becomes
// a\$b\"c.
QByteArray EscapePhpDoubleQuoted(const QByteArray& text) {
    QByteArray escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"' || c == '$') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// VBScript strings have no backslash escapes; a quote is written doubled, so say "hi" becomes say
// ""hi"".
QByteArray EscapeVbScriptString(const QByteArray& text) {
    QByteArray escaped = text;
    escaped.replace('"', "\"\"");
    // A VBScript string cannot span lines; the texts that land here have been
    // escaped for JavaScript already, so this only guards against a slip.
    escaped.replace('\r', QByteArray());
    escaped.replace('\n', QByteArray());
    return escaped;
}

// Fills the guard's placeholders in one forward pass and returns the finished guard. ENCRYPT_MODE
// is 0 for Page protection, 1 for Session and 2 for Cookie, which the guards read as no cookies,
// session cookies and cookies lasting CookieDays. USER_SENSITIVE and PASS_SENSITIVE are the
// negation of UserCase and PassCase, because those flags mean that the case is ignored.
QByteArray FillGuard(const QByteArray& guardText, const PROTECT_OPTIONS& options, bool php,
                     const QByteArray& loginBox) {
    // Texts from the settings land in a string literal of the guard, and the
    // guard sends them on inside a JavaScript string literal: escape for both.
    const auto quoted = [php](const QByteArray& text) {
        // The JavaScript escape comes first, so the script-level escape also covers the
        // backslashes it added, and the guard's own literal hands back exactly the
        // JavaScript-escaped text.
        const QByteArray forScript = EscapeJavaScriptString(text);
        return php ? EscapePhpDoubleQuoted(forScript) : EscapeVbScriptString(forScript);
    };
    const bool single = options.LockMode == LockMode::Single;
    QByteArray encryptMode = "0";
    if (options.ProtectionType == ProtectionType::Session) encryptMode = "1";
    if (options.ProtectionType == ProtectionType::Cookie) encryptMode = "2";

    // The order must follow the order in which the placeholders stand in the guard texts, because
    // the search below only moves forward. It also keeps #REDIRECT, found on its own earlier line,
    // from being taken from the front of #REDIRECT_URL.
    const std::array<std::pair<QByteArray, QByteArray>, 16> values{{
        {"#PASS_MODE", BoolText(single)},
        {"#PASSINFO", single ? PasswordHashList(options) : QByteArray()},
        {"#USERPASSINFO", single ? QByteArray() : UserHashList(options)},
        {"#ENCRYPT_MODE", encryptMode},
        {"#COOKIE_DAYS", QByteArray::number(options.CookieDays)},
        {"#ALERT_MESS", BoolText(options.Alert)},
        {"#STR_MESS", quoted(options.EdtAlert)},
        {"#REDIRECT", BoolText(options.Redirect)},
        {"#REDIRECT_URL", quoted(options.EdtRedirect)},
        {"#REDIRECT_TARGET", quoted(options.RedirectTarget)},
        {"#MAX_ATTEMP", QByteArray::number(options.ErrorAttempts)},
        {"#USER_SENSITIVE", BoolText(!options.UserCase)},
        {"#PASS_SENSITIVE", BoolText(!options.PassCase)},
        {"#FOLDINFO", options.PassCase || options.UserCase ? PhpFoldTable() : QByteArray(kPhpNoFoldTable)},
        {"#FOLDFUNCTION", WithCrLf(PhpFoldFunction("qorv_fold"))},
        {"#LOGINBOXTEMPLATE", loginBox},
    }};
    // Each placeholder is searched behind the value put in for the one before,
    // so a placeholder name inside a settings text is never taken for one.
    QByteArray text = guardText;
    qsizetype from = 0;
    for (const auto& [placeholder, value] : values) {
        const qsizetype at = text.indexOf(placeholder, from);
        // A placeholder missing from this guard is skipped without moving the search start; the
        // ASP guard has no #FOLDINFO or #FOLDFUNCTION.
        if (at < 0) continue;
        text.replace(at, placeholder.size(), value);
        from = at + value.size();
    }
    return text;
}

// Converts each password, and in multi-user mode each name too, into the byte form the guard
// hashes, since the guard hashes what the login page posts. The chain is copied into `users`,
// converted there, and options.UserChain is pointed at that copy, so `users` must outlive
// `options` and the settings' chain stays untouched. The first failed conversion returns its
// error, and entries converted before it keep their new form.
Result<void> UsePasswordForms(PROTECT_OPTIONS& options, UserChainList& users, bool php) {
    const auto form = [php](const QByteArray& text, bool folded) -> Result<QByteArray> {
        if (php)
            return PhpPasswordForm(text);
        // When case is ignored, an ASP form holding any byte of 0x80 or above is refused with the
        // message below. The PHP guard folds through its qorv_fold table instead and has no such
        // check.
        Result<QByteArray> latin1 = AspPasswordForm(text);
        if (latin1 && folded &&
            std::any_of(latin1->cbegin(), latin1->cend(), [](char c) { return c & 0x80; })) {
            return Error{
                QStringLiteral("A password or user name whose case is ignored holds letters beyond "
                               "A to Z, which the guard of "
                               "ASP pages cannot fold as the browser does. Please use only ASCII "
                               "letters there, or let the case "
                               "count (clear \"Password case non-sensitive\" or \"Username case "
                               "non-sensitive\").")};
        }
        return latin1;
    };
    for (QByteArray& password : options.Passwords) {
        const Result<QByteArray> converted = form(password, options.PassCase);
        if (!converted) return converted.error();
        password = *converted;
    }
    // Single mode ends here: there is no chain to convert, and `users` stays empty.
    if (options.UserChain == nullptr) return {};
    users = *options.UserChain;
    for (TUserList& user : users) {
        const Result<QByteArray> name = form(user.User, options.UserCase);
        if (!name) return name.error();
        const Result<QByteArray> password = form(user.Password, options.PassCase);
        if (!password) return password.error();
        user.User = *name;
        user.Password = *password;
    }
    options.UserChain = &users;
    return {};
}

// Locks one server page, showing any error here. It returns false on a skip, a cancel or a
// reported error, returns true early when the output file already holds this guarded page, and
// otherwise returns what WriteLockedPage gives. `choice` carries the answer about pages locked
// before across a run of files: SkipAll skips without asking, Ask asks, and any other value
// relocks from the backup without asking. `php` picks the PHP guard, and a non-null `strong` makes
// PHP pages use FillStrongPhpGuard.
bool ProtectServerPage(const QString& path, LockedBeforeChoice& choice, bool php,
                       const LockSettings& settings, UserInteraction& interaction,
                       const StrongPhpCredentials* strong, const QString& outputPath,
                       PageCommitBatch* batch) {
    const bool intoOutput = !outputPath.isEmpty();
    PROTECT_OPTIONS options = FillProtectOptions(settings);
    const QString backupPath = BackupPathOf(path);
    // The guard hashes what its login page posts: the passwords in that form.
    UserChainList users;
    if (const Result<void> forms = UsePasswordForms(options, users, php); !forms) {
        ShowError(interaction, QStringLiteral("Can't lock file ") + path + QStringLiteral(". \r\n\r\n") +
                                   forms.errorMessage());
        return false;
    }

    FileFault fault = FileFault::None;
    Result<FileSnapshot> read = ReadPageToLock(path, &fault);
    // A missing page returns false without a message, unlike every other read failure.
    if (fault == FileFault::Missing) return false;
    if (!read) {
        ShowError(interaction, QStringLiteral("Can't lock file ") + path + QStringLiteral(". \r\n\r\n") +
                                   read.errorMessage());
        return false;
    }
    const FileSnapshot page = std::move(read).value();

    // The bytes that are protected: the page's, or for a page protected before
    // the original in its backup. Nothing is written until the new page is
    // ready; the backup is written from these very bytes.
    QByteArray source = page.bytes;
    bool fromBackup = false;
    if (IsServerPageProtected(page.bytes)) {
        if (choice == LockedBeforeChoice::SkipAll) return false;
        if (choice == LockedBeforeChoice::Ask) {
            const LockedBeforeReply reply = interaction.askLockedBefore(path);
            if (reply.action == LockedBeforeReply::Action::Cancel) return false;
            if (reply.action == LockedBeforeReply::Action::Skip) {
                // Skip together with "apply to all" turns the choice for later pages into SkipAll;
                // without it the next such page is asked again.
                choice = reply.applyToAllFiles ? LockedBeforeChoice::SkipAll : LockedBeforeChoice::Ask;
                return false;
            }
            // Relocking with "apply to all" sends later pages locked before straight to their
            // backup without asking.
            choice = reply.applyToAllFiles ? LockedBeforeChoice::RestoreAndRelockAll : LockedBeforeChoice::Ask;
        }
        // A page guarded before is guarded again from its backup, so guards never pile up. Without
        // a readable backup the page is not locked.
        const Result<FileSnapshot> backup = ReadBackup(BackupPair{path, backupPath});
        if (!backup) {
            ShowError(interaction, backup.errorMessage());
            return false;
        }
        source = backup->bytes;
        fromBackup = true;
    }

    // The check runs on `source`, the backup's bytes when there is one, because those are the
    // bytes that receive the guard.
    if (!IsEightBitText(source)) {
        ShowError(interaction, QStringLiteral("The file ") + path +
                                   QStringLiteral(" is UTF-16 text or holds zero bytes. \r\n\r\n"
                                                  "Please save it as 8-bit or UTF-8 text before locking it."));
        return false;
    }

    QByteArray templateText;
    // A template that can't be read leaves templateText empty, which passes the check below; the
    // login box then holds only the option script.
    if (const Result<QByteArray> templateRead = readWholeFile(options.TemplatePath); templateRead.ok()) {
        templateText = *templateRead;
    }
    if (!IsEightBitText(templateText)) {
        ShowError(interaction, QStringLiteral("The login template ") + options.TemplatePath +
                                   QStringLiteral(" is UTF-16 text or holds zero bytes. \r\n\r\n"
                                                  "Please save it as 8-bit or UTF-8 text."));
        return false;
    }
    // The login page gets the adapted template and the option script with loginBox true. The
    // protected page's own option script, built with false, goes to ComposeServerPage.
    const QByteArray loginBox = AdaptLoginTemplate(templateText, options) + BuildOptionScript(options, true);
    const QByteArray guard = php && strong != nullptr
                                 ? FillStrongPhpGuard(options, *strong, loginBox)
                                 : FillGuard(php ? PhpGuardText() : AspGuardText(), options, php, loginBox);
    const Result<QByteArray> composed = ComposeServerPage(guard, source, BuildOptionScript(options, false), php);
    if (!composed) {
        ShowError(interaction, QStringLiteral("Can't lock file ") + path +
                                   QStringLiteral(". \r\n\r\nThe guard cannot be put into this page safely. ") +
                                   composed.errorMessage());
        return false;
    }

    LockedPagePlan plan;
    plan.pagePath = path;
    plan.page = page;
    plan.lockedPage = *composed;
    plan.backupPath = backupPath;
    // Server pages always keep a backup; one they were protected again from
    // stays as it is.
    if (!fromBackup) {
        plan.backup = source;
        plan.backupIsPage = true;
    }
    if (intoOutput) {
        // The source is only read: the guarded page goes to the output path,
        // without a backup, and an unchanged one is left as it is.
        plan.pagePath = outputPath;
        plan.backup.reset();
        plan.owner = processOwnerWithMode(page.owner.mode, outputPath);
        plan.sourcePath = path;
        plan.sourceStamp = page.stamp;
        FileFault targetFault = FileFault::None;
        Result<FileSnapshot> existing = readFileSnapshot(outputPath, &targetFault);
        if (existing) {
            // When the output already has exactly these bytes and holdsOwnCopy accepts it, nothing
            // is written and the page counts as locked.
            if (existing->bytes == plan.lockedPage && holdsOwnCopy(*existing, *plan.owner)) return true;
            // Otherwise the plan carries the output file's current snapshot in place of the source
            // page's.
            plan.page = std::move(existing).value();
        } else if (targetFault == FileFault::Missing) {
            // With no output file yet, the plan holds no old page.
            plan.page.reset();
        } else {
            ShowError(interaction, QStringLiteral("Can't lock file ") + outputPath +
                                       QStringLiteral(". \r\n\r\n") + existing.errorMessage());
            return false;
        }
    }

    // path and backupPath are captured by value, but interaction by reference, so the interaction
    // must stay alive until the report runs. A failed backup step says the page was not locked. A
    // failure that changed the page or was not a refusal gets the plain message, and a refusal on
    // an unchanged page gets the hint about read-only files and folders.
    PageCommitBatch::Done report = [&interaction, path, backupPath](const std::optional<CommitFailure>& failure) {
        if (!failure) return;
        if (failure->step == CommitFailure::Step::Backup) {
            ShowError(interaction, QStringLiteral("Can't write the backup file ") + backupPath +
                                       QStringLiteral(". \r\n\r\nThe file ") + path +
                                       QStringLiteral(" has not been locked.\r\n\r\n") + failure->reason);
        } else if (failure->pageChanged || !failure->denied) {
            ShowError(interaction, QStringLiteral("Can't lock file ") + path + QStringLiteral(". \r\n\r\n") +
                                       failure->reason);
        } else {
            ShowError(interaction, QStringLiteral("Can't lock file ") + path +
                                       QStringLiteral(". \r\n\r\nThe file or its folder is read-only: please "
                                                      "check their permissions.\r\n\r\n") +
                                       failure->reason);
        }
    };
    return WriteLockedPage(plan, batch, report);
}

}  // namespace selvane

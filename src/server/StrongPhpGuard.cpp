#include "server/StrongPhpGuard.h"

#include "engine/OptionScripts.h"
#include "engine/StrongCrypto.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace selvane {

namespace {

// The guard put in front of ".php" pages in strong mode. It keeps password
// hashes only and checks them with PHP's password API; a login is remembered
// in PHP's session (Session) or in a cookie signed with the site's secret
// (Cookie), never as the password. Every name it defines starts with "qvs_";
// everything inside the outer block runs at most once per request, together
// with the compatible guard, which shares QORV_IS_PROTECTED.
constexpr char kStrongPhpGuard[] = R"php(
<?php
if (!defined('QORV_IS_PROTECTED'))
{
define('QORV_IS_PROTECTED', true);
function qvs_settings()
{
	return array(
#QVS_SETTINGS
	);
}
function qvs_fold($text)
{
	return strtr($text, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz');
}
function qvs_https()
{
	return isset($_SERVER['HTTPS']) && is_string($_SERVER['HTTPS']) && $_SERVER['HTTPS'] !== ''
		&& strtolower($_SERVER['HTTPS']) !== 'off';
}
// Starts the session, or joins one that is running. Without $create only a
// session the visitor already has is resumed. Returns whether one is active.
function qvs_session($create)
{
	$status = session_status();
	if ($status === PHP_SESSION_ACTIVE) return true;
	if ($status === PHP_SESSION_DISABLED || headers_sent()) return false;
	$name = session_name();
	$known = isset($_COOKIE[$name]) && is_string($_COOKIE[$name]);
	if (!$create && !$known) return false;
	if ($known && !preg_match('/^[A-Za-z0-9,-]{1,128}$/', $_COOKIE[$name])) session_id(session_create_id());
	return session_start(array('cookie_lifetime' => '0', 'cookie_path' => '/',
		'cookie_secure' => qvs_https() ? '1' : '0', 'cookie_httponly' => '1', 'cookie_samesite' => 'Lax',
		'use_strict_mode' => '1', 'use_cookies' => '1', 'use_only_cookies' => '1', 'use_trans_sid' => '0'));
}
function qvs_slot($s)
{
	$key = 'qvs_' . $s['site'];
	return (isset($_SESSION[$key]) && is_array($_SESSION[$key])) ? $_SESSION[$key] : array();
}
function qvs_store_slot($s, $slot)
{
	$_SESSION['qvs_' . $s['site']] = $slot;
}
// The key of a known user, or false. Single-password mode has one user, ''.
function qvs_known_user($s, $user)
{
	if ($s['single']) return $user === '' ? '' : false;
	$key = hash_hmac('sha256', $user, $s['secret']);
	$found = false;
	foreach ($s['users'] as $row)
	{
		if (hash_equals($row[0], $key)) $found = true;
	}
	return $found ? $key : false;
}
// Checks a login with at most one hash computation: the user is looked up
// first, and an unknown user is checked against a decoy hash.
function qvs_check($s, $user, $pass)
{
	if ($s['single'])
	{
		$found = false;
		if ($s['setting'] !== '')
		{
			$hash = crypt($pass, $s['setting']);
			foreach ($s['passwords'] as $stored)
			{
				if (hash_equals($stored, $hash)) $found = true;
			}
			return $found ? '' : false;
		}
		foreach ($s['passwords'] as $stored)
		{
			if (password_verify($pass, $stored)) return '';
		}
		return false;
	}
	$key = hash_hmac('sha256', $user, $s['secret']);
	$hash = $s['decoy'];
	$found = false;
	foreach ($s['users'] as $row)
	{
		if (!$found && hash_equals($row[0], $key))
		{
			$hash = $row[1];
			$found = true;
		}
	}
	$right = password_verify($pass, $hash);
	return ($found && $right) ? $key : false;
}
// The posted login: null when none was posted, false when it cannot be right,
// else the folded user name and password.
function qvs_posted($s)
{
	if (!isset($_POST['qvpwd']) || (!$s['single'] && !isset($_POST['qvusr']))) return null;
	$pass = $_POST['qvpwd'];
	$user = $s['single'] ? '' : $_POST['qvusr'];
	if (!is_string($pass) || !is_string($user)) return false;
	if ($pass === '' || strlen($pass) > $s['maxPassword'] || strlen($user) > 4096) return false;
	if (strpos($pass, "\0") !== false) return false;
	if ($s['foldUser']) $user = qvs_fold($user);
	if ($s['foldPass']) $pass = qvs_fold($pass);
	return array($user, $pass);
}
function qvs_cookie_name($s)
{
	return 'qvlogin_' . substr($s['site'], 0, 12);
}
function qvs_cookie_mac($s, $expiry, $user)
{
	return hash_hmac('sha256', $s['site'] . '|' . $expiry . '|' . $user, $s['secret']);
}
function qvs_set_cookie($s, $value, $expiry)
{
	setcookie(qvs_cookie_name($s), $value, array('expires' => $expiry, 'path' => '/',
		'secure' => qvs_https(), 'httponly' => true, 'samesite' => 'Lax'));
}
// The user of a valid login cookie: expiry, user name in hexadecimal and their
// HMAC under the site's secret. Anything else, or an expired cookie, is false.
function qvs_cookie_user($s)
{
	$name = qvs_cookie_name($s);
	if (!isset($_COOKIE[$name]) || !is_string($_COOKIE[$name])) return false;
	$parts = explode('.', $_COOKIE[$name]);
	if (count($parts) !== 3 || !preg_match('/^[0-9]{1,12}$/', $parts[0]) || strlen($parts[1]) > 8192
		|| !preg_match('/^(?:[0-9a-f]{2})*$/', $parts[1])) return false;
	if (!hash_equals(qvs_cookie_mac($s, $parts[0], $parts[1]), $parts[2])) return false;
	if (intval($parts[0]) < time()) return false;
	return qvs_known_user($s, (string)hex2bin($parts[1]));
}
function qvs_session_user($s)
{
	if (!qvs_session(false)) return false;
	$slot = qvs_slot($s);
	if (!isset($slot['user']) || !is_string($slot['user'])) return false;
	if ($s['single']) return $slot['user'] === '' ? '' : false;
	foreach ($s['users'] as $row)
	{
		if (hash_equals($row[0], $slot['user'])) return $slot['user'];
	}
	return false;
}
function qvs_remember($s, $user, $key)
{
	if ($s['mode'] == 1 && qvs_session(true))
	{
		session_regenerate_id(true);
		$slot = qvs_slot($s);
		$slot['user'] = $key;
		unset($slot['tries']);
		qvs_store_slot($s, $slot);
	}
	else if (qvs_session(false))
	{
		$slot = qvs_slot($s);
		unset($slot['tries']);
		qvs_store_slot($s, $slot);
	}
	if ($s['mode'] == 2)
	{
		$expiry = time() + $s['days'] * 86400;
		qvs_set_cookie($s, $expiry . '.' . bin2hex($user) . '.' . qvs_cookie_mac($s, strval($expiry), bin2hex($user)), $expiry);
	}
}
function qvs_logout($s)
{
	if (qvs_session(false))
	{
		$slot = qvs_slot($s);
		unset($slot['user']);
		qvs_store_slot($s, $slot);
		session_regenerate_id(true);
	}
	if (isset($_COOKIE[qvs_cookie_name($s)])) qvs_set_cookie($s, '', 1);
}
// Seconds to wait before a login is checked, growing with the wrong tries of
// the session beyond the allowed ones.
function qvs_delay($s, $tries)
{
	if ($s['redirect'] || $tries == 0 || $tries < $s['attempts']) return 0;
	return min(1 << min($tries - $s['attempts'], 5), 30);
}
function qvs_alert_script($s, $tries)
{
	if (!$s['alert'] && !$s['redirect']) return '';
	$script = "<script language='JavaScript'>";
	if ($s['alert']) $script .= 'alert("' . $s['message'] . '");';
	if ($s['redirect'] && $tries > $s['attempts'])
		$script .= 'window.open("' . $s['redirectUrl'] . '","' . $s['redirectTarget'] . '");';
	return $script . '</script>';
}
function qvs_show_login($s, $script)
{
	if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
	echo $script;
	echo #LOGINBOXTEMPLATE;
	exit();
}
function qvs_guard()
{
	$s = qvs_settings();
	if ($s['algorithm'] === 'argon2id' && !defined('PASSWORD_ARGON2ID'))
	{
		echo 'This page needs PHP with Argon2id password hashing.';
		exit();
	}
	$posted = qvs_posted($s);
	if ($posted === null && isset($_GET['qvlogout']))
	{
		qvs_logout($s);
		qvs_show_login($s, '');
	}
	if ($posted !== null)
	{
		$slot = qvs_session(false) ? qvs_slot($s) : array();
		$tries = (isset($slot['tries']) && is_int($slot['tries'])) ? $slot['tries'] : 0;
		$delay = qvs_delay($s, $tries);
		if ($delay > 0) sleep($delay);
		$key = is_array($posted) ? qvs_check($s, $posted[0], $posted[1]) : false;
		if ($key !== false)
		{
			qvs_remember($s, $posted[0], $key);
			if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
			unset($_POST['qvpwd']);
			if (!$s['single']) unset($_POST['qvusr']);
			return;
		}
		if (qvs_session(true))
		{
			$slot = qvs_slot($s);
			$slot['tries'] = $tries + 1;
			qvs_store_slot($s, $slot);
		}
		qvs_show_login($s, qvs_alert_script($s, $tries + 1));
	}
	$open = ($s['mode'] == 1 && qvs_session_user($s) !== false) || ($s['mode'] == 2 && qvs_cookie_user($s) !== false);
	if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
	if (!$open) qvs_show_login($s, '');
}
qvs_guard();
}
?>)php";

QByteArray WithCrLf(QByteArray text) {
    text.replace('\r', QByteArray());
    text.replace('\n', "\r\n");
    return text;
}

QByteArray BoolText(bool value) {
    return value ? "true" : "false";
}

QByteArray HashList(const QByteArrayList& hashes) {
    QByteArrayList quoted;
    for (const QByteArray& hash : hashes) quoted.append(PhpSingleQuoted(hash));
    return "array(" + quoted.join(", ") + ")";
}

// Runs job(i) for i in [0, count) on the machine's cores; the first error wins.
Result<void> RunSpread(qsizetype count, const std::function<Result<void>(qsizetype)>& job) {
    const auto cores = static_cast<qsizetype>(std::max(1U, std::thread::hardware_concurrency()));
    const qsizetype workers = std::min(cores, count);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::vector<QString> errors(static_cast<std::size_t>(std::max<qsizetype>(workers, 1)));
    const auto work = [&](std::size_t worker) {
        for (qsizetype i = next++; i < count && !failed; i = next++) {
            const Result<void> done = job(i);
            if (!done) {
                errors[worker] = done.errorMessage();
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (qsizetype w = 1; w < workers; ++w) threads.emplace_back(work, static_cast<std::size_t>(w));
    work(0);
    for (std::thread& thread : threads) thread.join();
    for (const QString& error : errors) {
        if (!error.isEmpty()) return Error{error};
    }
    return {};
}

}  // namespace

QByteArray FoldAsciiCase(const QByteArray& text) {
    QByteArray folded = text;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return folded;
}

Result<QByteArray> UserKey(const QByteArray& foldedName, const QByteArray& secret) {
    return HmacSha256Hex(secret, foldedName);
}

QByteArray PhpSingleQuoted(const QByteArray& bytes) {
    QByteArray quoted = "'";
    for (const char c : bytes) {
        if (c == '\\' || c == '\'') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

Result<StrongPhpCredentials> MakeStrongPhpCredentials(const PROTECT_OPTIONS& options, const PhpHashParams& params) {
    StrongPhpCredentials credentials;
    credentials.params = params;
    const Result<QByteArray> site = secureRandomBytes(24);
    const Result<QByteArray> secret = secureRandomBytes(32);
    if (!site) return site.error();
    if (!secret) return secret.error();
    credentials.siteId = site->toHex();
    credentials.secret = secret->toHex();
    const bool bcrypt = params.algorithm == PhpHashAlgorithm::Bcrypt;

    // Everything to hash: the passwords of single mode, or per user the
    // password and then the decoy.
    QByteArrayList passwords;
    if (options.LockMode == LockMode::Single) {
        for (const QByteArray& password : options.Passwords) {
            passwords.append(options.PassCase ? FoldAsciiCase(password) : password);
        }
        if (bcrypt) {
            const Result<QByteArray> setting = MakeBcryptSetting(params.bcryptCost);
            if (!setting) return setting.error();
            credentials.passwordSetting = *setting;
        }
    } else {
        if (options.UserChain != nullptr) {
            for (const TUserList& user : *options.UserChain) {
                const QByteArray name = options.UserCase ? FoldAsciiCase(user.User) : user.User;
                const Result<QByteArray> key = UserKey(name, credentials.secret);
                if (!key) return key.error();
                credentials.users.append({*key, {}});
                passwords.append(options.PassCase ? FoldAsciiCase(user.Password) : user.Password);
            }
        }
        const Result<QByteArray> decoy = secureRandomBytes(24);
        if (!decoy) return decoy.error();
        passwords.append(decoy->toHex());
    }

    QByteArrayList hashes(passwords.size());
    const QByteArray& setting = credentials.passwordSetting;
    const Result<void> hashed = RunSpread(passwords.size(), [&](qsizetype i) -> Result<void> {
        const Result<QByteArray> hash = setting.isEmpty() ? MakePasswordHash(passwords[i], params)
                                                          : BcryptWithSetting(passwords[i], setting);
        if (!hash) return hash.error();
        hashes[i] = *hash;
        return {};
    });
    if (!hashed) return hashed.error();

    if (options.LockMode == LockMode::Single) {
        credentials.passwordHashes = hashes;
    } else {
        for (qsizetype i = 0; i < credentials.users.size(); ++i) credentials.users[i].second = hashes[i];
        credentials.decoyHash = hashes.last();
    }
    return credentials;
}

QByteArray StrongPhpGuardText() {
    return WithCrLf(QByteArray(kStrongPhpGuard).mid(1));
}

QByteArray FillStrongPhpGuard(const PROTECT_OPTIONS& options, const StrongPhpCredentials& credentials,
                              const QByteArray& loginBox) {
    // The alert and redirect texts go on into a JavaScript string literal: they
    // are escaped for it first, then quoted for PHP.
    const auto scriptText = [](const QByteArray& text) { return PhpSingleQuoted(EscapeJavaScriptString(text)); };
    const bool single = options.LockMode == LockMode::Single;
    const bool argon2 = credentials.params.algorithm == PhpHashAlgorithm::Argon2id;
    int mode = 0;
    if (options.ProtectionType == ProtectionType::Session) mode = 1;
    if (options.ProtectionType == ProtectionType::Cookie) mode = 2;

    QByteArrayList users;
    for (const auto& [key, hash] : credentials.users) {
        users.append("array(" + PhpSingleQuoted(key) + ", " + PhpSingleQuoted(hash) + ")");
    }
    const QByteArrayList rows{
        "'single' => " + BoolText(single),
        "'mode' => " + QByteArray::number(mode),
        "'days' => " + QByteArray::number(options.CookieDays),
        "'alert' => " + BoolText(options.Alert),
        "'message' => " + scriptText(options.EdtAlert),
        "'redirect' => " + BoolText(options.Redirect),
        "'redirectUrl' => " + scriptText(options.EdtRedirect),
        "'redirectTarget' => " + scriptText(options.RedirectTarget),
        "'attempts' => " + QByteArray::number(options.ErrorAttempts),
        "'foldUser' => " + BoolText(!single && options.UserCase),
        "'foldPass' => " + BoolText(options.PassCase),
        "'algorithm' => " + PhpSingleQuoted(argon2 ? "argon2id" : "bcrypt"),
        "'maxPassword' => " + QByteArray::number(argon2 ? kMaxPasswordBytes : kBcryptMaxPasswordBytes),
        "'site' => " + PhpSingleQuoted(credentials.siteId),
        "'secret' => " + PhpSingleQuoted(credentials.secret),
        "'setting' => " + PhpSingleQuoted(credentials.passwordSetting),
        "'passwords' => " + HashList(credentials.passwordHashes),
        "'users' => array(" + users.join(", ") + ")",
        "'decoy' => " + PhpSingleQuoted(credentials.decoyHash),
    };
    QByteArray settings;
    for (const QByteArray& row : rows) settings += "\t\t" + row + ",\r\n";
    settings.chop(3);  // the last row's comma and line end; the template has its own

    QByteArray text = StrongPhpGuardText();
    const qsizetype settingsAt = text.indexOf("#QVS_SETTINGS");
    text.replace(settingsAt, qsizetype(sizeof "#QVS_SETTINGS" - 1), settings);
    const qsizetype boxAt = text.indexOf("#LOGINBOXTEMPLATE", settingsAt + settings.size());
    text.replace(boxAt, qsizetype(sizeof "#LOGINBOXTEMPLATE" - 1), PhpSingleQuoted(loginBox));
    return text;
}

}  // namespace selvane

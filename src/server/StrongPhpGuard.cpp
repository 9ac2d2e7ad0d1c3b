#include "server/StrongPhpGuard.h"

#include "engine/CaseFold.h"
#include "engine/OptionScripts.h"
#include "engine/PasswordForms.h"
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
// (Cookie), never as the password. No session is started before a login
// succeeds; wrong logins are throttled per client address. Every name it defines starts with
// "qvs_"; everything inside the outer block runs at most once per request, together with the
// compatible guard, which shares QORV_IS_PROTECTED.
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
#QVS_FOLD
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
	if ($s['foldUser']) $user = qvs_fold($user, $s['fold']);
	if ($s['foldPass']) $pass = qvs_fold($pass, $s['fold']);
	return array($user, $pass);
}
function qvs_cookie_name($s)
{
	return 'qvlogin_' . substr($s['site'], 0, 12);
}
function qvs_cookie_mac($s, $expiry, $issued, $user)
{
	return hash_hmac('sha256', $s['site'] . '|' . $expiry . '|' . $issued . '|' . $user, $s['secret']);
}
function qvs_set_cookie($s, $value, $expiry)
{
	setcookie(qvs_cookie_name($s), $value, array('expires' => $expiry, 'path' => '/',
		'secure' => qvs_https(), 'httponly' => true, 'samesite' => 'Lax'));
}
// A folder outside the web root for the guard's small files: PHP's session
// folder, else the system's temporary folder.
function qvs_store_dir()
{
	$path = (string)session_save_path();
	$at = strrpos($path, ';');
	if ($at !== false) $path = substr($path, $at + 1);
	if ($path !== '' && @is_dir($path) && @is_writable($path)) return $path;
	return sys_get_temp_dir();
}
function qvs_store_file($s, $kind, $key)
{
	return qvs_store_dir() . DIRECTORY_SEPARATOR . 'qvs-' . $kind . '-' . substr(hash('sha256', $s['site'] . '|' . $key), 0, 40);
}
// The login cookie: expiry, time of issue (ms since 1970), user name in
// hexadecimal and their HMAC under the site's secret. Returns the user's key
// and the cookie's MAC, or false for anything else, an expired cookie and one
// that was logged out.
function qvs_cookie_login($s)
{
	$name = qvs_cookie_name($s);
	if (!isset($_COOKIE[$name]) || !is_string($_COOKIE[$name])) return false;
	$parts = explode('.', $_COOKIE[$name]);
	if (count($parts) !== 4 || !preg_match('/^[0-9]{1,12}$/', $parts[0]) || !preg_match('/^[0-9]{1,16}$/', $parts[1])
		|| strlen($parts[2]) > 8192 || !preg_match('/^(?:[0-9a-f]{2})*$/', $parts[2])) return false;
	if (!hash_equals(qvs_cookie_mac($s, $parts[0], $parts[1], $parts[2]), $parts[3])) return false;
	if (intval($parts[0]) < time()) return false;
	if (@file_exists(qvs_store_file($s, 'logout', $parts[3]))) return false;
	$user = qvs_known_user($s, (string)hex2bin($parts[2]));
	return $user === false ? false : array($user, $parts[3]);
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
		qvs_store_slot($s, $slot);
	}
	if ($s['mode'] == 2)
	{
		$expiry = time() + $s['days'] * 86400;
		$issued = sprintf('%.0f', microtime(true) * 1000);
		$hex = bin2hex($user);
		qvs_set_cookie($s, $expiry . '.' . $issued . '.' . $hex . '.' . qvs_cookie_mac($s, strval($expiry), $issued, $hex), $expiry);
	}
}
// Logout ends the session's login and makes the login cookie unusable on the
// server too: a copy kept elsewhere opens nothing any more.
function qvs_logout($s)
{
	if (qvs_session(false))
	{
		$slot = qvs_slot($s);
		unset($slot['user']);
		qvs_store_slot($s, $slot);
		session_regenerate_id(true);
	}
	$login = qvs_cookie_login($s);
	if ($login !== false) @file_put_contents(qvs_store_file($s, 'logout', $login[1]), '1', LOCK_EX);
	if (isset($_COOKIE[qvs_cookie_name($s)])) qvs_set_cookie($s, '', 1);
}
// Wrong logins are counted per client address in a small file outside the web
// root: fails and the time before which no login of that address is checked.
// Beyond ErrorAttempts (at least one) each wrong login doubles the wait, from
// 1 s up to 60 s.
function qvs_throttle_file($s)
{
	$address = isset($_SERVER['REMOTE_ADDR']) && is_string($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '';
	return qvs_store_file($s, 'tries', $address);
}
function qvs_read_throttle($s)
{
	$text = @file_get_contents(qvs_throttle_file($s));
	if (!is_string($text) || !preg_match('/^([0-9]{1,9}) ([0-9]{1,12})$/', $text, $m)) return array(0, 0);
	return array(intval($m[1]), intval($m[2]));
}
function qvs_count_wrong($s)
{
	$file = qvs_throttle_file($s);
	$handle = @fopen($file, 'c+');
	if ($handle === false) return 1;
	flock($handle, LOCK_EX);
	$text = stream_get_contents($handle);
	$fails = preg_match('/^([0-9]{1,9}) /', (string)$text, $m) ? intval($m[1]) + 1 : 1;
	$allowed = max($s['attempts'], 1);
	// The wait starts at the clock's next whole tick: it lasts its full length
	// however late in the current tick the try came.
	$until = $fails <= $allowed ? 0 : (int)ceil(microtime(true)) + min(1 << min($fails - $allowed - 1, 6), 60);
	ftruncate($handle, 0);
	rewind($handle);
	fwrite($handle, $fails . ' ' . $until);
	fflush($handle);
	flock($handle, LOCK_UN);
	fclose($handle);
	return $fails;
}
function qvs_alert_script($s, $tries, $alert)
{
	$alert = $alert && $s['alert'];
	$open = $s['redirect'] && $tries > $s['attempts'];
	if (!$alert && !$open) return '';
	$script = "<script language='JavaScript'>";
	if ($alert) $script .= 'alert("' . $s['message'] . '");';
	if ($open) $script .= 'window.open("' . $s['redirectUrl'] . '","' . $s['redirectTarget'] . '");';
	return $script . '</script>';
}
function qvs_show_login($s, $script)
{
	if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
	if (!headers_sent()) header('Referrer-Policy: no-referrer');
	echo $script;
	echo #LOGINBOXTEMPLATE;
	exit();
}
function qvs_guard()
{
	$s = qvs_settings();
	// Neither the login page nor the protected page may be kept by a cache.
	if (!headers_sent()) header('Cache-Control: no-store');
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
		// A client that must wait is answered at once, before any hash.
		$throttle = qvs_read_throttle($s);
		$wait = $throttle[1] - time();
		if ($wait > 0)
		{
			if (!headers_sent())
			{
				http_response_code(429);
				header('Retry-After: ' . $wait);
			}
			qvs_show_login($s, qvs_alert_script($s, $throttle[0] + 1, false));
		}
		$key = is_array($posted) ? qvs_check($s, $posted[0], $posted[1]) : false;
		if ($key !== false)
		{
			if ($throttle[0] > 0) @unlink(qvs_throttle_file($s));
			qvs_remember($s, $posted[0], $key);
			if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
			unset($_POST['qvpwd']);
			if (!$s['single']) unset($_POST['qvusr']);
			return;
		}
		qvs_show_login($s, qvs_alert_script($s, qvs_count_wrong($s), true));
	}
	$open = ($s['mode'] == 1 && qvs_session_user($s) !== false) || ($s['mode'] == 2 && qvs_cookie_login($s) !== false);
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
    const Result<QByteArray> site = options.PhpSiteId.size() == kPhpSiteIdSize ? Result<QByteArray>(options.PhpSiteId)
                                                                                : secureRandomBytes(kPhpSiteIdSize);
    const Result<QByteArray> secret = options.PhpSecret.size() == kPhpSecretSize ? Result<QByteArray>(options.PhpSecret)
                                                                                 : secureRandomBytes(kPhpSecretSize);
    if (!site) return site.error();
    if (!secret) return secret.error();
    credentials.siteId = site->toHex();
    credentials.secret = secret->toHex();
    const bool bcrypt = params.algorithm == PhpHashAlgorithm::Bcrypt;

    // Everything to hash: the passwords of single mode, or per user the
    // password and then the decoy.
    QByteArrayList passwords;
    const auto fold = [](const QByteArray& text, bool on) { return on ? LowerCasePassword(text) : text; };
    if (options.LockMode == LockMode::Single) {
        for (const QByteArray& password : options.Passwords) passwords.append(fold(password, options.PassCase));
        if (bcrypt) {
            const Result<QByteArray> setting = MakeBcryptSetting(params.bcryptCost);
            if (!setting) return setting.error();
            credentials.passwordSetting = *setting;
        }
    } else {
        if (options.UserChain != nullptr) {
            for (const TUserList& user : *options.UserChain) {
                const QByteArray name = fold(user.User, options.UserCase);
                const Result<QByteArray> key = UserKey(name, credentials.secret);
                if (!key) return key.error();
                credentials.users.append({*key, {}});
                passwords.append(fold(user.Password, options.PassCase));
            }
        }
        const Result<QByteArray> decoy = secureRandomBytes(24);
        if (!decoy) return decoy.error();
        passwords.append(decoy->toHex());
    }
    credentials.foldTable = options.PassCase || (options.LockMode != LockMode::Single && options.UserCase)
                                ? PhpFoldTable()
                                : QByteArray(kPhpNoFoldTable);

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
        "'fold' => " + credentials.foldTable,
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
    const qsizetype foldAt = text.indexOf("#QVS_FOLD");
    text.replace(foldAt, qsizetype(sizeof "#QVS_FOLD" - 1), WithCrLf(PhpFoldFunction("qvs_fold")));
    const qsizetype settingsAt = text.indexOf("#QVS_SETTINGS");
    text.replace(settingsAt, qsizetype(sizeof "#QVS_SETTINGS" - 1), settings);
    const qsizetype boxAt = text.indexOf("#LOGINBOXTEMPLATE", settingsAt + settings.size());
    text.replace(boxAt, qsizetype(sizeof "#LOGINBOXTEMPLATE" - 1), PhpSingleQuoted(loginBox));
    return text;
}

}  // namespace selvane

/*
 * Builds the strong-mode guard for ".php" pages. MakeStrongPhpCredentials turns the protection
 * options into a site id, an HMAC secret, per-user keys, password hashes and a decoy hash,
 * spreading the slow hashing over the machine's cores with RunSpread. FillStrongPhpGuard then
 * writes those credentials and the options into the template's settings array, inserts the fold
 * function and the login box, and returns the guard text with CR LF line ends. The credentials
 * must come from the same options that are later filled in, because user keys, fold flags and the
 * hash setting must match what the guard computes at request time.
 */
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
// The folder of the guard's small files (counts of wrong logins, logouts),
// outside the web root: the one named by the environment variable
// SELVANE_GUARD_STORE, else PHP's session folder, else the system's temporary
// folder. PHP must be able to write there.
function qvs_store_dir()
{
	$named = getenv('SELVANE_GUARD_STORE');
	if ((!is_string($named) || $named === '') && isset($_SERVER['SELVANE_GUARD_STORE'])) $named = $_SERVER['SELVANE_GUARD_STORE'];
	if (is_string($named) && $named !== '') return $named;
	$path = (string)session_save_path();
	$at = strrpos($path, ';');
	if ($at !== false) $path = substr($path, $at + 1);
	if ($path !== '' && @is_dir($path) && @is_writable($path)) return $path;
	return sys_get_temp_dir();
}
function qvs_store_prefix($s)
{
	return qvs_store_dir() . DIRECTORY_SEPARATOR . 'qvs-' . substr($s['site'], 0, 12) . '-';
}
function qvs_store_file($s, $kind, $key)
{
	return qvs_store_prefix($s) . $kind . '-' . substr(hash('sha256', $s['site'] . '|' . $key), 0, 40);
}
// Opens an entry of the store, locked for this request alone; false when the
// store cannot be written. An entry that a sweep removed while this request
// waited for it is opened anew.
function qvs_lock_entry($file)
{
	for ($i = 0; $i < 3; $i++)
	{
		$handle = @fopen($file, 'c+');
		if ($handle === false) return false;
		if (!@flock($handle, LOCK_EX))
		{
			fclose($handle);
			return false;
		}
		$held = @fstat($handle);
		clearstatcache(true, $file);
		$named = @stat($file);
		if ($held !== false && $named !== false && $held['ino'] === $named['ino'] && $held['dev'] === $named['dev']) return $handle;
		flock($handle, LOCK_UN);
		fclose($handle);
	}
	return false;
}
// Replaces the entry's text and lets it go; false when it could not be written.
function qvs_write_entry($handle, $text)
{
	$written = ftruncate($handle, 0) && rewind($handle) && fwrite($handle, $text) === strlen($text) && fflush($handle);
	flock($handle, LOCK_UN);
	fclose($handle);
	return $written;
}
// Every entry ends with the time after which it serves nothing. Entries of
// this site past it are removed, at most once a minute, so that the store
// holds the addresses of the last window and the logouts of cookies that are
// still valid.
function qvs_sweep($s)
{
	$mark = qvs_store_prefix($s) . 'sweep';
	clearstatcache(true, $mark);
	$now = time();
	$last = @filemtime($mark);
	if ($last !== false && $last > $now - 60 && $last <= $now) return;
	if (!@touch($mark)) return;
	$files = glob(qvs_store_prefix($s) . '*-*', GLOB_NOSORT);
	foreach ($files === false ? array() : $files as $file)
	{
		$handle = @fopen($file, 'r');
		if ($handle === false) continue;
		if (@flock($handle, LOCK_EX | LOCK_NB))
		{
			$text = (string)stream_get_contents($handle);
			$stale = preg_match('/(?:^| )([0-9]{1,12})$/', $text, $m) ? intval($m[1]) < $now
				: ($text === '' && @filemtime($file) < $now - $s['window']);
			if ($stale) @unlink($file);
			flock($handle, LOCK_UN);
		}
		fclose($handle);
	}
}
// Without a store no wrong login could be counted: no password is checked,
// the visitor is told to come back, and the server's log says why.
function qvs_store_failed($s)
{
	error_log('Selvane guard: cannot write the folder ' . qvs_store_dir() . ', where it counts wrong logins, so no '
		. 'password is checked. Make the folder writable for PHP (open_basedir included), or name another one '
		. 'with the environment variable SELVANE_GUARD_STORE.');
	if (!headers_sent())
	{
		http_response_code(503);
		header('Retry-After: 60');
	}
	qvs_show_login($s, '');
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
	return $user === false ? false : array($user, $parts[3], intval($parts[0]));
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
	// Kept as long as the cookie would be valid.
	$login = qvs_cookie_login($s);
	if ($login !== false)
	{
		$handle = qvs_lock_entry(qvs_store_file($s, 'logout', $login[1]));
		if ($handle === false || !qvs_write_entry($handle, strval($login[2])))
		{
			error_log('Selvane guard: cannot write the folder ' . qvs_store_dir() . ', so a logged-out login cookie '
				. 'stays valid until it expires. Make the folder writable for PHP, or name another one with the '
				. 'environment variable SELVANE_GUARD_STORE.');
		}
		qvs_sweep($s);
	}
	if (isset($_COOKIE[qvs_cookie_name($s)])) qvs_set_cookie($s, '', 1);
}
// Wrong logins are counted per client address in a small file of the store:
// the tries, the time before which no login of that address is checked, and
// the end of the window after which the count is forgotten. Beyond
// ErrorAttempts (at least one) each wrong login doubles the wait, from 1 s up
// to 60 s.
function qvs_throttle_file($s)
{
	$address = isset($_SERVER['REMOTE_ADDR']) && is_string($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '';
	return qvs_store_file($s, 'tries', $address);
}
// Every login is counted as wrong before it is checked, in one step under the
// entry's lock, so that logins sent at once cannot all pass before the first
// is counted. Returns how long to wait (0 when the login may be checked)
// and the tries counted; false when the store cannot be written.
function qvs_take_try($s)
{
	$handle = qvs_lock_entry(qvs_throttle_file($s));
	if ($handle === false) return false;
	$now = time();
	$text = (string)stream_get_contents($handle);
	$fails = 0;
	$until = 0;
	if (preg_match('/^([0-9]{1,9}) ([0-9]{1,12}) ([0-9]{1,12})$/', $text, $m) && intval($m[3]) >= $now)
	{
		$fails = intval($m[1]);
		$until = intval($m[2]);
	}
	if ($until > $now)
	{
		flock($handle, LOCK_UN);
		fclose($handle);
		return array($until - $now, $fails);
	}
	$fails++;
	$allowed = max($s['attempts'], 1);
	// The wait starts at the clock's next whole tick: it lasts its full length
	// however late in the current tick the try came.
	$until = $fails <= $allowed ? 0 : (int)ceil(microtime(true)) + min(1 << min($fails - $allowed - 1, 6), 60);
	if (!qvs_write_entry($handle, $fails . ' ' . $until . ' ' . (max($until, $now) + $s['window']))) return false;
	qvs_sweep($s);
	return array(0, $fails);
}
// A right login forgets the address's wrong ones.
function qvs_forget_tries($s)
{
	$file = qvs_throttle_file($s);
	$handle = qvs_lock_entry($file);
	if ($handle === false) return;
	@unlink($file);
	flock($handle, LOCK_UN);
	fclose($handle);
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
		// A login that cannot be counted is not checked; a client that must
		// wait is answered at once, before any hash.
		$try = qvs_take_try($s);
		if ($try === false) qvs_store_failed($s);
		if ($try[0] > 0)
		{
			if (!headers_sent())
			{
				http_response_code(429);
				header('Retry-After: ' . $try[0]);
			}
			qvs_show_login($s, qvs_alert_script($s, $try[1] + 1, false));
		}
		$key = is_array($posted) ? qvs_check($s, $posted[0], $posted[1]) : false;
		if ($key !== false)
		{
			qvs_forget_tries($s);
			qvs_remember($s, $posted[0], $key);
			if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
			unset($_POST['qvpwd']);
			if (!$s['single']) unset($_POST['qvusr']);
			return;
		}
		qvs_show_login($s, qvs_alert_script($s, $try[1], true));
	}
	$open = ($s['mode'] == 1 && qvs_session_user($s) !== false) || ($s['mode'] == 2 && qvs_cookie_login($s) !== false);
	if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
	if (!$open) qvs_show_login($s, '');
}
qvs_guard();
}
?>)php";

// Every CR is dropped first so that existing CR LF pairs do not become CR CR LF; then each LF
// becomes CR LF. For example "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n". A lone CR
// disappears.
QByteArray WithCrLf(QByteArray text) {
    text.replace('\r', QByteArray());
    text.replace('\n', "\r\n");
    return text;
}

// A PHP boolean literal for a row of the settings array.
QByteArray BoolText(bool value) {
    return value ? "true" : "false";
}

// Gives a PHP array literal of single-quoted strings: {"x", "y"} becomes array('x', 'y'), and an
// empty list becomes array().
QByteArray HashList(const QByteArrayList& hashes) {
    QByteArrayList quoted;
    for (const QByteArray& hash : hashes) quoted.append(PhpSingleQuoted(hash));
    return "array(" + quoted.join(", ") + ")";
}

// Runs job(i) for i in [0, count) on the machine's cores; the first error wins.
Result<void> RunSpread(qsizetype count, const std::function<Result<void>(qsizetype)>& job) {
    // hardware_concurrency may report 0 when the count is unknown; max keeps at least one worker's
    // worth of cores.
    const auto cores = static_cast<qsizetype>(std::max(1U, std::thread::hardware_concurrency()));
    // There are never more workers than items. With count 0, workers is 0, no thread starts, and
    // work(0) returns at once because index 0 is not below 0.
    const qsizetype workers = std::min(cores, count);
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    // One slot per worker, so each thread writes only its own entry and needs no lock. There is at
    // least one slot, because work(0) runs even when workers is 0.
    std::vector<QString> errors(static_cast<std::size_t>(std::max<qsizetype>(workers, 1)));
    const auto work = [&](std::size_t worker) {
        // next++ is atomic, so each index goes to exactly one worker. After a failure no worker
        // takes a new index, but jobs that are already running still finish.
        for (qsizetype i = next++; i < count && !failed; i = next++) {
            const Result<void> done = job(i);
            if (!done) {
                // Several workers may fail at the same time; each records only its own message,
                // since its loop ends after the failure.
                errors[worker] = done.errorMessage();
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    // Worker 0 is the calling thread, so only workers - 1 extra threads start; with 4 cores and 10
    // items, 3 threads start and the caller does the rest of the share.
    for (qsizetype w = 1; w < workers; ++w) threads.emplace_back(work, static_cast<std::size_t>(w));
    work(0);
    // Every thread is joined before errors is read, so their writes to it are complete and visible
    // here.
    for (std::thread& thread : threads) thread.join();
    // The error returned comes from the lowest-numbered worker that failed, which is not
    // necessarily the failure that happened first in time.
    for (const QString& error : errors) {
        if (!error.isEmpty()) return Error{error};
    }
    return {};
}

}  // namespace

// Describes to the user the folder order the guard's qvs_store_dir follows: the named variable,
// then the session folder, then the temporary folder. Both %1 places are filled with
// kStrongPhpStoreVariable.
QString StrongPhpStoreNote() {
    return QStringLiteral(
               "Note: the strong PHP guard counts wrong logins in a folder of the web server: the one named by the "
               "environment variable %1, else PHP's session folder (session.save_path), else the system's temporary "
               "folder. PHP must be able to write there (open_basedir included); where it cannot, the guard checks "
               "no password, answers 503 and says so in PHP's error log. To name another folder, outside the web "
               "root, set %1 for PHP (for example \"SetEnv %1 /srv/guard-store\" in Apache's configuration, or "
               "\"env[%1] = /srv/guard-store\" in a PHP-FPM pool).")
        .arg(QLatin1String(kStrongPhpStoreVariable));
}

// The key is the hex HMAC-SHA256 of the name under the secret as given. The guard's qvs_known_user
// hashes the folded posted name with hash_hmac under $s['secret'], which holds the same hex text,
// so callers must pass the hex secret, not its raw bytes.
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

// The order of work matters: the site id and secret come first because user keys depend on the
// secret. Hashing follows, and then the hashes are split between users, passwords and the decoy by
// position.
Result<StrongPhpCredentials> MakeStrongPhpCredentials(const PROTECT_OPTIONS& options, const PhpHashParams& params) {
    StrongPhpCredentials credentials;
    credentials.params = params;
    // A stored site id or secret of exactly the expected size is reused, so cookies signed and
    // user keys made under it stay valid. Any other size draws fresh random bytes instead.
    const Result<QByteArray> site = options.PhpSiteId.size() == kPhpSiteIdSize ? Result<QByteArray>(options.PhpSiteId)
                                                                                : secureRandomBytes(kPhpSiteIdSize);
    const Result<QByteArray> secret = options.PhpSecret.size() == kPhpSecretSize ? Result<QByteArray>(options.PhpSecret)
                                                                                 : secureRandomBytes(kPhpSecretSize);
    if (!site) return site.error();
    if (!secret) return secret.error();
    // Both are kept as hex text; the guard uses these texts directly as its site name (cookie and
    // store names) and as the HMAC key.
    credentials.siteId = site->toHex();
    credentials.secret = secret->toHex();
    // In single mode with bcrypt, one shared setting (salt and cost) is made. The guard can then
    // hash a posted password once with crypt and compare the result with every stored hash,
    // instead of running password_verify once per password.
    const bool bcrypt = params.algorithm == PhpHashAlgorithm::Bcrypt;

    // Everything to hash: the passwords of single mode, or per user the
    // password and then the decoy.
    QByteArrayList passwords;
    // Folding here must match the guard's qvs_fold under the same flags, because posted names and
    // passwords are folded before they are checked.
    const auto fold = [](const QByteArray& text, bool on) { return on ? LowerCasePassword(text) : text; };
    if (options.LockMode == LockMode::Single) {
        // Single mode folds only passwords; UserCase plays no part because there is no user name.
        for (const QByteArray& password : options.Passwords) passwords.append(fold(password, options.PassCase));
        if (bcrypt) {
            const Result<QByteArray> setting = MakeBcryptSetting(params.bcryptCost);
            if (!setting) return setting.error();
            credentials.passwordSetting = *setting;
        }
    } else {
        // A null chain gives no users, and then only the decoy is hashed.
        if (options.UserChain != nullptr) {
            for (const TUserList& user : *options.UserChain) {
                const QByteArray name = fold(user.User, options.UserCase);
                const Result<QByteArray> key = UserKey(name, credentials.secret);
                if (!key) return key.error();
                // The hash is filled in after hashing. Users and passwords are appended in step,
                // so index i of hashes belongs to user i.
                credentials.users.append({*key, {}});
                passwords.append(fold(user.Password, options.PassCase));
            }
        }
        // The decoy is a random password whose hash the guard checks an unknown user against, so a
        // login for an unknown user also costs one hash computation. It is appended last, so
        // hashes.last() is its hash.
        const Result<QByteArray> decoy = secureRandomBytes(24);
        if (!decoy) return decoy.error();
        passwords.append(decoy->toHex());
    }
    // The real fold table is used only when some folding applies. In single mode UserCase is
    // ignored here too, in line with the foldUser row.
    credentials.foldTable = options.PassCase || (options.LockMode != LockMode::Single && options.UserCase)
                                ? PhpFoldTable()
                                : QByteArray(kPhpNoFoldTable);

    // Presized so that each job writes only its own index, which is safe across threads without a
    // lock.
    QByteArrayList hashes(passwords.size());
    const QByteArray& setting = credentials.passwordSetting;
    const Result<void> hashed = RunSpread(passwords.size(), [&](qsizetype i) -> Result<void> {
        // An empty setting means every password gets its own hash and salt from MakePasswordHash;
        // this covers multi-user mode, Argon2id, and single mode without bcrypt. With a setting,
        // every password is hashed under the same salt and cost.
        const Result<QByteArray> hash = setting.isEmpty() ? MakePasswordHash(passwords[i], params)
                                                          : BcryptWithSetting(passwords[i], setting);
        if (!hash) return hash.error();
        hashes[i] = *hash;
        return {};
    });
    if (!hashed) return hashed.error();

    // Single mode keeps the hashes in password order. Otherwise the first users.size() hashes go
    // to the users and the last one is the decoy: with two users, hashes[0] and hashes[1] go to
    // the users and hashes[2] becomes decoyHash.
    if (options.LockMode == LockMode::Single) {
        credentials.passwordHashes = hashes;
    } else {
        for (qsizetype i = 0; i < credentials.users.size(); ++i) credentials.users[i].second = hashes[i];
        credentials.decoyHash = hashes.last();
    }
    return credentials;
}

// mid(1) drops the line break right after the raw string's opening delimiter, so the guard text
// begins with "<?php".
QByteArray StrongPhpGuardText() {
    return WithCrLf(QByteArray(kStrongPhpGuard).mid(1));
}

// The credentials must come from MakeStrongPhpCredentials for these same options, or the fold
// flags, user keys and hash setting written here disagree with the stored hashes.
QByteArray FillStrongPhpGuard(const PROTECT_OPTIONS& options, const StrongPhpCredentials& credentials,
                              const QByteArray& loginBox) {
    // The alert and redirect texts go on into a JavaScript string literal: they
    // are escaped for it first, then quoted for PHP.
    const auto scriptText = [](const QByteArray& text) { return PhpSingleQuoted(EscapeJavaScriptString(text)); };
    const bool single = options.LockMode == LockMode::Single;
    const bool argon2 = credentials.params.algorithm == PhpHashAlgorithm::Argon2id;
    // Mode 0 (any other protection type) remembers nothing. The guard's final check only opens for
    // modes 1 and 2, so a right login lets through only the request that carries it, and every
    // later request gets the login box.
    int mode = 0;
    if (options.ProtectionType == ProtectionType::Session) mode = 1;
    if (options.ProtectionType == ProtectionType::Cookie) mode = 2;

    QByteArrayList users;
    for (const auto& [key, hash] : credentials.users) {
        users.append("array(" + PhpSingleQuoted(key) + ", " + PhpSingleQuoted(hash) + ")");
    }
    // The row keys are the names qvs_settings returns and the guard reads. foldUser is always
    // false in single mode, and maxPassword follows the algorithm, so bcrypt's own byte limit
    // applies when bcrypt is used. In single mode users is empty and the decoy is an empty string.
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
        "'window' => " + QByteArray::number(kStrongPhpThrottleWindow),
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
    // Each row ends with the three bytes ",\r\n", which is what the chop below removes from the
    // last row.
    for (const QByteArray& row : rows) settings += "\t\t" + row + ",\r\n";
    settings.chop(3);  // the last row's comma and line end; the template has its own

    QByteArray text = StrongPhpGuardText();
    // The fold function is put in before the settings so that a settings text containing
    // "#QVS_FOLD" cannot be matched in its place.
    const qsizetype foldAt = text.indexOf("#QVS_FOLD");
    // The inserted function is named qvs_fold to match the calls in qvs_posted, and it is turned
    // to CR LF like the rest of the text.
    text.replace(foldAt, qsizetype(sizeof "#QVS_FOLD" - 1), WithCrLf(PhpFoldFunction("qvs_fold")));
    const qsizetype settingsAt = text.indexOf("#QVS_SETTINGS");
    text.replace(settingsAt, qsizetype(sizeof "#QVS_SETTINGS" - 1), settings);
    // The search starts after the inserted settings so that a settings text containing the
    // placeholder is left alone and only the one in qvs_show_login is replaced.
    const qsizetype boxAt = text.indexOf("#LOGINBOXTEMPLATE", settingsAt + settings.size());
    // The login box becomes a PHP single-quoted literal, giving an echo statement of the whole
    // box.
    text.replace(boxAt, qsizetype(sizeof "#LOGINBOXTEMPLATE" - 1), PhpSingleQuoted(loginBox));
    return text;
}

}  // namespace selvane

#pragma once

#include "base/Result.h"
#include "engine/CaseFold.h"
#include "server/PasswordHash.h"
#include "server/ProtectOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace selvane {

// What the strong PHP guard checks logins against, made once per lock job and
// shared by every PHP page of it, so that a login on one page is remembered on
// the others. It holds hashes only, never a password.
struct StrongPhpCredentials {
    PhpHashParams params;
    QByteArray siteId;  // 48 hexadecimal digits: names the site's session slot and cookie
    QByteArray secret;  // 64 hexadecimal digits: keys the user-name digests and the login cookie
    // Single-password mode: the hashes of the password and the extra passwords.
    // With bcrypt they share one setting, so one bcrypt run checks them all.
    QByteArray passwordSetting;
    QByteArrayList passwordHashes;
    // Multi-user mode: per user the digest of the folded name and the hash of
    // the folded password, in chain order; the decoy hash is checked when a
    // name is unknown, so that every login costs one hash check.
    QList<std::pair<QByteArray, QByteArray>> users;
    QByteArray decoyHash;
    // The guard's fold table (a PHP expression); see PhpFoldTable.
    QByteArray foldTable = kPhpNoFoldTable;
};

// How long the strong PHP guard keeps counting the wrong logins of an address
// after its last one, in seconds; its store holds the addresses of this window.
inline constexpr int kStrongPhpThrottleWindow = 3600;

// The environment variable that names the folder where the strong PHP guard
// keeps its counts of wrong logins and its logouts.
inline constexpr char kStrongPhpStoreVariable[] = "SELVANE_GUARD_STORE";

// What the user must know of a site with strong PHP guards: the folder the
// guard needs to write, and how to name another.
QString StrongPhpStoreNote();

// The digest a user is looked up by: HMAC-SHA256 of the folded name under the
// site's secret.
Result<QByteArray> UserKey(const QByteArray& foldedName, const QByteArray& secret);

// Takes the site's identifier and secret from the options (drawing them when
// the options have none) and hashes every password of the options (folded as PassCase and UserCase say), spread over the machine's cores.
Result<StrongPhpCredentials> MakeStrongPhpCredentials(const PROTECT_OPTIONS& options, const PhpHashParams& params);

// The guard text with its two placeholders, CR LF line ends.
QByteArray StrongPhpGuardText();

// The guard for one page: the settings, hashes and login box filled in.
QByteArray FillStrongPhpGuard(const PROTECT_OPTIONS& options, const StrongPhpCredentials& credentials,
                              const QByteArray& loginBox);

// A PHP single-quoted string literal holding the bytes exactly.
QByteArray PhpSingleQuoted(const QByteArray& bytes);

}  // namespace selvane

#pragma once

#include "base/Result.h"
#include "engine/CaseFold.h"
#include "server/PasswordHash.h"
#include "server/ProtectOptions.h"

#include <QByteArray>
#include <QList>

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

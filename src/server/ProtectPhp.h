#pragma once

#include "base/Result.h"
#include "base/UserInteraction.h"
#include "engine/LockSettings.h"
#include "engine/LockTypes.h"
#include "server/ProtectOptions.h"
#include "server/StrongPhpGuard.h"

#include <QByteArray>
#include <QString>

namespace selvane {

class PageCommitBatch;

// Puts a server-side guard in front of a ".php" page (php true) or an ".asp" or
// ".aspx" page (php false), in place. The guard checks the posted login or the
// login cookies before the page runs and sends the login box instead of the page
// until a login succeeds. The page's bytes are kept unchanged behind the guard;
// its backup copy "<page>.PreLock" is always written first. Returns true when
// the page was rewritten; a page protected before is handled by the job's
// standing choice, asking through the interaction when it is Ask. With strong
// credentials a ".php" page gets the strong guard; ASP pages always get the
// compatible one.
//
// With an output path the page is only read: the guarded page goes to the
// output path, no backup is written, and a page protected before is guarded
// again from its backup's bytes.
//
// With a batch the page is written through it: true then means it waits for
// the batch's commit, which reports a failure.
bool ProtectServerPage(const QString& path, LockedBeforeChoice& choice, bool php,
                       const LockSettings& settings, UserInteraction& interaction,
                       const StrongPhpCredentials* strong = nullptr, const QString& outputPath = {},
                       PageCommitBatch* batch = nullptr);

// The guard put in front of ".php" pages, placeholders unfilled, CR LF line ends.
QByteArray PhpGuardText();

// Whether a page's bytes end with one of the two protection comments, in any
// letter case. Only the very end counts.
bool IsServerPageProtected(const QByteArray& fileBytes);

// The template turned into a form that posts qvusr and qvpwd back to the page.
QByteArray AdaptLoginTemplate(const QByteArray& templateText, const PROTECT_OPTIONS& options);

// The restriction script appended to the login box (loginBox true) and to the
// page (false).
QByteArray BuildOptionScript(const PROTECT_OPTIONS& options, bool loginBox);

// Puts the passwords and user names of the record into the form the guard's
// login receives (UTF-8 for PHP, ISO-8859-1 for ASP); the converted users are
// kept in `users`, which the record then refers to. Refuses texts the ASP guard
// cannot check: characters beyond ISO-8859-1, and characters beyond ASCII where
// the case is ignored (VBScript's LCase folds by the server's own rules).
Result<void> UsePasswordForms(PROTECT_OPTIONS& options, UserChainList& users, bool php);

// The quoted digests the guards compare with.
QByteArray PasswordHashList(const PROTECT_OPTIONS& options);
QByteArray UserHashList(const PROTECT_OPTIONS& options);

// A guard text with its placeholders filled in their fixed order and the login
// box in place.
QByteArray FillGuard(const QByteArray& guardText, const PROTECT_OPTIONS& options, bool php,
                     const QByteArray& loginBox);

// Escaping of settings texts for the string literals of the guards: a PHP
// double-quoted string and a VBScript string.
QByteArray EscapePhpDoubleQuoted(const QByteArray& text);
QByteArray EscapeVbScriptString(const QByteArray& text);

}  // namespace selvane

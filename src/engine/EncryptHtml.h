#pragma once

#include "base/UserInteraction.h"
#include "engine/LockSettings.h"
#include "engine/ContentCipher.h"
#include "engine/LockTypes.h"
#include "engine/PiecedText.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace selvane {

struct StrongKeyring;

// What the lock job hands the engine for one HTML page; every other option comes
// from LockSettings.
struct HtmlPageRequest {
    QString pagePath;
    // Single mode: the prepared single password; multi-user mode: the job's
    // master password.
    QByteArray password;
    ProtectionType protectionType = ProtectionType::Page;
    LockMode lockMode = LockMode::Single;
    QString TemplatePath;
    bool MakeBackup = true;
    // Strong mode: the keys the job derived; the page is then written in the
    // strong format, from its bytes as they lie on disk.
    const StrongKeyring* strongKeys = nullptr;
    // Where the locked page goes when the job locks into an output folder;
    // empty: in place. The page is then only read, no backup is written, and a
    // stand-alone content file goes beside the output page.
    QString outputPath;
    // Strong pages of a protected site: the site's service worker, relative
    // to the page.
    QByteArray siteWorker;
};

// Locks one static HTML page in place: the page shows the login form of the
// template and opens only with a password that decrypts its content. Answers
// "This file has been locked before:" through the interaction (or the job's
// standing answer), writes the backup copy before the page and replaces the page
// atomically. Returns true when the locked page was written (or, with the job's
// batch, waits for its commit, which reports a failure); on false the page
// file is as it was (except after a restore from its backup, which the user
// asked for). Sets job.cancelled when the user cancels the question.
//
// With a stand-alone login (UsesStandaloneLogin) the page's bytes go into a
// content file beside it and the page encrypts a redirect page to that file;
// the content file is written before the page, and a failure to write it is
// reported and leaves the page unlocked.
bool EncryptHtmlFile(const LockSettings& settings, const HtmlPageRequest& request,
                     LockJobState& job, UserInteraction& interaction);

// Whether a page gets a stand-alone login: under StandaloneLogin, and always
// for ".shtm" and ".shtml" pages.
bool UsesStandaloneLogin(const LockSettings& settings, const QString& pagePath);

// Whether a decoded page is locked already: it begins or ends with the page
// comment or the product comment.
bool IsLockedBefore(QByteArrayView pageText);

// The pieces of a locked page that do not come from the template.
struct LockedPageParts {
    QByteArray loginScript;  // still holding the two placeholders it leaves open
    QByteArray loginHead;    // first in the head: see LoginPageHead
    QByteArray headCopy;     // inserted only under CopyHead
    QByteArray pageOptionBlock;
    // The language the original page declares; the login page takes it on.
    QByteArray language;
};

// What every login page puts first into its head, before anything it loads: a
// referrer policy that sends no Referer, and a script that takes the password
// and user name of an address login (?qvpwd=, &qvusr=, also after #) out of the
// address and the history, keeping the address as it came in `qvAddress` for
// the login script. Strong login pages also ask search engines not to index them.
QByteArray LoginPageHead(bool strong);

// Merges the login template with the login script, the hint block and the
// option block into the text of the locked page, ending with the page comment.
QByteArray AssembleLockedPage(const QByteArray& templateText, const LockedPageParts& parts,
                              const LockSettings& settings, LockMode lockMode);

// A locked page in three pieces: the text before the chunk array, the array,
// made from the content as it is handed on, and the text after it. The array
// reads the content it was made with, which must outlive it.
using LockedPageText = PiecedText<ChunkArrayText>;

// Stands in a login script for the chunk array that is made later: no
// template (read up to its first zero byte) nor script holds it.
QByteArray ChunkArrayPlace();

// The page AssembleLockedPage makes when the login script holds the chunk
// array, from a login script that holds ChunkArrayPlace() in its stead.
LockedPageText AssembleLockedPageAround(const QByteArray& templateText, const LockedPageParts& parts,
                                        const ChunkArrayText& chunkArray, const LockSettings& settings,
                                        LockMode lockMode);

}  // namespace selvane

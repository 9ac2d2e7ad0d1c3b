#pragma once

#include "base/Result.h"
#include "base/UserInteraction.h"
#include "engine/LockSettings.h"
#include "jobs/LockedFileRow.h"
#include "jobs/OutputFolder.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace selvane {

// Who reads what a job says: its notes name the wizard's steps or the
// command line's options.
enum class JobVoice { Wizard, CommandLine };

// What a lock job works on. TemplatePath and MakeBackup of the settings are the
// job's own: the chosen template of the current password mode and the backup
// option of the wizard.
struct LockJobRequest {
    LockSettings settings;
    QStringList files;  // full paths in the file list's order
    // Draws the master password of a multi-user job; tests may replace it.
    std::function<QByteArray()> drawMasterPassword;
    // Locking into an output folder (PlanOutputFolder): where each page of
    // `files` goes, and the other files copied beside them. Without a plan the
    // pages are locked in place.
    std::optional<OutputPlan> output = std::nullopt;
    // Strong jobs: lock ASP pages with the compatible guard all the same (the
    // user has been told what that costs, see StrongAspQuestion). Without it
    // a strong job leaves its ASP pages unlocked.
    bool compatibleAsp = false;
    // Strong jobs into an output folder protect every other file of the site
    // (engine/SiteFile.h) but those that match one of these patterns, which
    // are copied as they are (MatchesPublicPattern).
    QStringList publicFiles = {};
    // Hosting files (IsHostingFile) that match one of these patterns are
    // protected all the same.
    QStringList protectFiles = {};
    JobVoice voice = JobVoice::Wizard;
};

// Whether a job protects the site's other files: strong mode into an output
// folder.
bool ProtectsSiteFiles(const LockJobRequest& request);

// The sentence at the end of every job that says what became of the site's
// other files: protected (strong into a folder), else readable by address,
// and how to protect them.
QString SiteFilesNote(bool siteProtected, JobVoice voice);

// The files an output folder did not get, grouped by reason, one line each;
// empty when there are none.
QString NotCarriedText(const QList<LeftOutFile>& files);

struct LockJobResult {
    LockedFileRows rows;  // the pages protected, in order
    int count = 0;
    // The user cancelled the "locked before" question or asked the job to stop.
    bool cancelled = false;
    // Cancelled: the pages the job did not come to, still as they were.
    int notReached = 0;
    QByteArray masterPassword;  // multi-user jobs only
    // Strong mode: the site's salt when the job had to draw it; the caller keeps
    // it with the settings so that later jobs use the same one.
    QByteArray strongSalt;
    QByteArray phpSiteId;
    QByteArray phpSecret;
    // Strong jobs: the ASP pages, which kept the compatible guard.
    QStringList compatibleGuardPages;
    // Strong jobs: the PHP pages that got the strong guard.
    int strongPhpPages = 0;
    // Locking in place: pages whose original now lies beside them in a backup.
    int backupsWritten = 0;
    // Locking into an output folder: other files copied, and those that were
    // there already with the same bytes.
    int copied = 0;
    int unchanged = 0;
    int copyFailures = 0;
    // Of the copied and unchanged files: those protected, and those left as
    // they are on purpose (public patterns, files the server reads itself).
    int protectedFiles = 0;
    int publicFiles = 0;
    // Protected sites: files that do not fit the site's worker, one line each
    // (hosting files left as they are, a site's own service worker, a source
    // file named like the worker).
    QStringList siteNotes;
    // The files the output folder did not get and why (NotCarriedText).
    QString notCarried;
    // Protected files written again under a new site key because a
    // credential of the last run was taken away or changed.
    int reencrypted = 0;
};

// How the output of a strong job names an ASP page.
inline constexpr char kCompatibleAspNote[] = "compatible guard (ASP)";

// The line under the count of a cancelled job: how many pages it did not come
// to, which are still "unprotected" (lock) or "locked" (un-lock).
QString CancelledJobNote(int notReached, const QString& state);

// Said once at the end of a job that left backups beside the pages.
QString BackupUploadWarning(JobVoice voice);

// The password the pages of a single-password job are locked with: trimmed, and
// lower-cased when passwords ignore case.
QByteArray PreparePagePassword(const LockSettings& settings);

// The ASP pages of a strong job, which only the compatible guard can protect.
QStringList StrongJobAspPages(const LockJobRequest& request);

// Why a strong job should not lock ASP pages, naming them.
QString StrongAspQuestion(const QStringList& aspPages);

// Said for a ".aspx" page, which no guard of this program protects.
QString AspNetRefusal(const QString& pagePath);

// Refuses a password or user name whose case is ignored when one of its
// characters may fold differently in a browser or on a server than here.
Result<void> CheckCaseFolding(const LockSettings& settings);

// The protector a page goes to, by its lower-cased extension.
enum class PageProtector { Html, Php, Asp };
PageProtector protectorFor(const QString& pagePath);

// Whether a page is an ASP.NET page (".aspx"), which no guard protects.
bool IsAspNetPage(const QString& pagePath);

// Protects every page of the list with the protector its extension asks for,
// reports progress, and ends with "N file(s) have been protected." (followed,
// when cancelled, by how many pages are still unprotected, and when backups were
// written, by the warning that they must not be uploaded).
// Into an output folder, the other files are copied after the pages and each
// page that was not locked stays out of the folder. Stops between two pages
// when the user asks it to. Fails only when another job is running. Runs on any
// thread: it reaches the user only through the interaction.
Result<LockJobResult> RunLockJob(const LockJobRequest& request, UserInteraction& ui);

}  // namespace selvane

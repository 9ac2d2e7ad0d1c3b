#pragma once

#include "base/Result.h"
#include "base/UserInteraction.h"
#include "engine/LockSettings.h"
#include "jobs/LockedFileRow.h"

#include <QStringList>

#include <functional>

namespace selvane {

// What a lock job works on. TemplatePath and MakeBackup of the settings are the
// job's own: the chosen template of the current password mode and the backup
// option of the wizard.
struct LockJobRequest {
    LockSettings settings;
    QStringList files;  // full paths in the file list's order
    // Draws the master password of a multi-user job; tests may replace it.
    std::function<QByteArray()> drawMasterPassword;
};

struct LockJobResult {
    LockedFileRows rows;  // the pages protected, in order
    int count = 0;
    // The user cancelled the "locked before" question or asked the job to stop.
    bool cancelled = false;
    QByteArray masterPassword;  // multi-user jobs only
    // Strong mode: the site's salt when the job had to draw it; the caller keeps
    // it with the settings so that later jobs use the same one.
    QByteArray strongSalt;
    // Strong jobs: the ASP pages, which kept the compatible guard.
    QStringList compatibleGuardPages;
};

// How the output of a strong job names an ASP page.
inline constexpr char kCompatibleAspNote[] = "compatible guard (ASP)";

// The password the pages of a single-password job are locked with: trimmed, and
// lower-cased when passwords ignore case.
QByteArray PreparePagePassword(const LockSettings& settings);

// The protector a page goes to, by its lower-cased extension.
enum class PageProtector { Html, Php, Asp };
PageProtector protectorFor(const QString& pagePath);

// Protects every page of the list with the protector its extension asks for,
// reports progress, and ends with "N file(s) have been protected.". Stops
// between two pages when the user asks it to. Fails only when another job is
// running. Runs on any thread: it reaches the user only through the interaction.
Result<LockJobResult> RunLockJob(const LockJobRequest& request, UserInteraction& ui);

}  // namespace selvane

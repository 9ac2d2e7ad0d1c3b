#pragma once

#include "base/Result.h"
#include "base/UserInteraction.h"
#include "jobs/LockedFileRow.h"

#include <QStringList>

namespace selvane {

// Whether a page file is locked: an HTML page or a server page that begins or
// ends with the page comment or the product comment, white space after it
// allowed.
bool IsLockedPageFile(const QByteArray& fileBytes);

// Puts a page back from its backup copy: the backup is written over the page
// through an atomic replace, keeping the page's owner, group and mode, and
// deleted only once the page is safely written. Only a locked page (or a page
// that no longer exists) is restored; neither page nor backup is read or
// written through a link. The errors carry the texts the user is shown. A
// failure changes nothing on disk. After a restore the page's stand-alone
// content files are deleted as well.
Result<void> UnlockPage(const QString& pagePath, const QString& backupPath);

struct UnlockJobResult {
    LockedFileRows rows;  // the pages restored, in order
    int count = 0;
    bool cancelled = false;  // "Cancel Restore" at an error, or the user asked to stop
    int notReached = 0;      // cancelled: the pages not come to, still locked
    int failures = 0;
};

// The un-lock job over the file list: a path ending in ".PreLock" (any case)
// names the backup of the page without that suffix. Errors go to the restore
// error dialog until the user asks not to see them again; "Cancel Restore" ends
// the job. Ends with "N file(s) have been restored." and, when cancelled, how
// many pages are still locked. Fails only when another job is running.
Result<UnlockJobResult> RunUnlockJob(const QStringList& files, UserInteraction& ui);

// "Un-lock selected file": restores the row's page and removes the row; on
// failure shows the error and keeps the row. Returns whether it was restored.
bool UnlockSelectedRow(LockedFileRows& rows, int selectedRow, UserInteraction& ui);

// "Un-lock all files": restores the rows first to last; the first failure is
// shown and ends the action with every row kept; when all
// succeed the rows are cleared. Asked to stop, it ends before the next row and
// keeps only the rows not yet restored. Ends with "N file(s) have been
// restored." (and, when stopped, how many are still locked). Returns whether
// all were restored.
bool UnlockAllRows(LockedFileRows& rows, UserInteraction& ui);

}  // namespace selvane

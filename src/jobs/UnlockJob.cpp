#include "jobs/UnlockJob.h"

#include "base/FileIo.h"
#include "engine/Backup.h"
#include "engine/StandaloneLogin.h"
#include "jobs/JobGuard.h"

#include <QFile>

namespace selvane {

Result<void> UnlockPage(const QString& pagePath, const QString& backupPath) {
    if (Result<void> restored = RestoreFromBackup(BackupPair{pagePath, backupPath}); !restored) {
        return restored;
    }
    QFile::remove(backupPath);  // a backup that stays does no harm
    // The page is whole again: content files of its stand-alone logins would
    // only leave its unprotected text on the server.
    RemoveStandaloneContentFiles(pagePath);
    return {};
}

Result<UnlockJobResult> RunUnlockJob(const QStringList& files, UserInteraction& ui) {
    const JobGuard guard;
    if (!guard.acquired()) {
        return Error{QStringLiteral("A job is running already.")};
    }

    UnlockJobResult result;
    bool showErrors = true;
    for (const QString& path : files) {
        ui.keepResponsive();
        const BackupPair pair = BackupPairFor(path);
        const Result<void> restored = UnlockPage(pair.pagePath, pair.backupPath);
        if (restored) {
            result.rows.append(lockedFileRowFor(pair.pagePath));
            ui.pageDone(pair.pagePath);
            ++result.count;
            continue;
        }
        ++result.failures;
        if (!showErrors) continue;
        const RestoreErrorReply reply = ui.reportRestoreError(restored.errorMessage());
        if (reply.doNotPopupAgain) showErrors = false;
        if (reply.cancelRestore) {
            result.cancelled = true;
            break;
        }
    }
    ui.notify(MessageIcon::Information,
              QString::number(result.count) + QStringLiteral(" file(s) have been restored."));
    return result;
}

bool UnlockSelectedRow(LockedFileRows& rows, int selectedRow, UserInteraction& ui) {
    if (selectedRow < 0 || selectedRow >= rows.size()) return false;
    const QString page = rows[selectedRow].fullPath();
    const Result<void> restored = UnlockPage(page, BackupPathOf(page));
    if (!restored) {
        ui.notify(MessageIcon::Error, restored.errorMessage());
        return false;
    }
    rows.removeAt(selectedRow);
    return true;
}

bool UnlockAllRows(LockedFileRows& rows, UserInteraction& ui) {
    for (const LockedFileRow& row : rows) {
        const QString page = row.fullPath();
        const Result<void> restored = UnlockPage(page, BackupPathOf(page));
        if (!restored) {
            ui.notify(MessageIcon::Error, restored.errorMessage());
            return false;
        }
    }
    rows.clear();
    return true;
}

}  // namespace selvane

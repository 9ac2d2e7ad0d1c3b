#pragma once

#include "base/Result.h"

#include <QString>

namespace selvane {

// The comment every locked page ends with.
inline constexpr char kPageComment[] = "<!--This Page is Password Protected-->";
// A marker of pages locked by earlier releases; never written, still recognised.
inline constexpr char kProductComment[] = "<!--Protected by Selvane, Qorv Software Inc.-->";

inline constexpr char kBackupSuffix[] = ".PreLock";

// The backup copy of a page: its path followed by ".PreLock".
QString BackupPathOf(const QString& pagePath);

// A page and its backup. When the chosen file is itself a backup (its extension
// is ".PreLock" in any letter case), the page is that path without the suffix.
struct BackupPair {
    QString pagePath;
    QString backupPath;
};
BackupPair BackupPairFor(const QString& chosenPath);

// Copies the page's bytes to its backup, replacing an existing backup.
Result<void> WriteBackup(const QString& pagePath, const QString& backupPath);

// Copies the backup over the page; the backup stays. The errors carry the
// messages the user is shown: "Backup file <backup> not found. ..." and
// "Error when restore file: <page>".
Result<void> RestoreFromBackup(const BackupPair& pair);

}  // namespace selvane

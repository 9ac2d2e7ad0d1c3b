#pragma once

#include "base/FileIo.h"
#include "base/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace selvane {

// The comment every locked page ends with.
inline constexpr char kPageComment[] = "<!--This Page is Password Protected-->";
// A marker of pages locked by earlier releases; never written, still recognised.
inline constexpr char kProductComment[] = "<!--Protected by Selvane, Qorv Software Inc.-->";

inline constexpr char kBackupSuffix[] = ".PreLock";

// The text without the white space at its end (blanks, tabs, line breaks, form
// feeds): editors, transfers in text mode and version control add line breaks
// behind the page comment, and the page stays locked.
QByteArrayView WithoutTrailingWhiteSpace(QByteArrayView text);

// The backup copy of a page: its path followed by ".PreLock".
QString BackupPathOf(const QString& pagePath);

// A page and its backup. When the chosen file is itself a backup (its extension
// is ".PreLock" in any letter case), the page is that path without the suffix.
struct BackupPair {
    QString pagePath;
    QString backupPath;
};
BackupPair BackupPairFor(const QString& chosenPath);

// "Backup file <backup> not found. \r\n\r\nCannot restore the file."
QString BackupNotFoundText(const QString& backupPath);
// "Error when restore file: <page>", with the reason on a line of its own.
QString RestoreErrorText(const QString& pagePath, const QString& reason = {});

// Reads a backup to restore a page from. A backup is never read through a
// link: a backup that is a link, like a missing one, gives the error the user
// is shown. Without bytes, only the file's stamp, owner and names are read.
Result<FileSnapshot> ReadBackup(const BackupPair& pair, bool withBytes = true);

}  // namespace selvane

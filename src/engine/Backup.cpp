/*
 * Derives the page and backup paths of a lock, and the messages shown when a restore fails.
 * BackupPairFor accepts either path the user chose. ReadBackup reads the backup path through
 * readFileSnapshot and turns the file fault it reports into one of these messages.
 */
#include "engine/Backup.h"

namespace selvane {

// Scans back from the end while the last byte is one of six ASCII white-space bytes, e.g.
// "x-->\r\n" gives "x-->". A text that is empty or all white space gives an empty view.
QByteArrayView WithoutTrailingWhiteSpace(QByteArrayView text) {
    qsizetype end = text.size();
    while (end > 0) {
        const char c = text[end - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') break;
        --end;
    }
    return text.first(end);
}

QString BackupPathOf(const QString& pagePath) {
    return pagePath + QLatin1String(kBackupSuffix);
}

BackupPair BackupPairFor(const QString& chosenPath) {
    const QLatin1String suffix(kBackupSuffix);
    // "a.html.prelock" pairs with page "a.html", and the page part keeps the chosen letter case.
    // The length check sends a path that is only the suffix to the page branch, where ".PreLock"
    // is appended.
    if (chosenPath.endsWith(suffix, Qt::CaseInsensitive) && chosenPath.size() > suffix.size()) {
        return BackupPair{chosenPath.left(chosenPath.size() - suffix.size()), chosenPath};
    }
    return BackupPair{chosenPath, BackupPathOf(chosenPath)};
}

QString BackupNotFoundText(const QString& backupPath) {
    return QStringLiteral("Backup file ") + backupPath +
           QStringLiteral(" not found. \r\n\r\nCannot restore the file.");
}

QString RestoreErrorText(const QString& pagePath, const QString& reason) {
    QString text = QStringLiteral("Error when restore file: ") + pagePath;
    if (!reason.isEmpty()) text += QStringLiteral("\r\n\r\n") + reason;
    return text;
}

Result<FileSnapshot> ReadBackup(const BackupPair& pair, bool withBytes) {
    FileFault fault = FileFault::None;
    // The fault, not the Result, picks the message. A missing or linked backup gets its own text,
    // and any other fault wraps the reader's own message under the restore heading.
    Result<FileSnapshot> backup = readFileSnapshot(pair.backupPath, &fault, withBytes);
    switch (fault) {
        case FileFault::None:
            return backup;
        case FileFault::Missing:
            return Error{BackupNotFoundText(pair.backupPath)};
        case FileFault::Link:
            return Error{RestoreErrorText(
                pair.pagePath, QStringLiteral("The backup file %1 is a symbolic link; a backup is never "
                                              "read through a link.")
                                   .arg(pair.backupPath))};
        default:
            return Error{RestoreErrorText(pair.pagePath, backup.errorMessage())};
    }
}

}  // namespace selvane

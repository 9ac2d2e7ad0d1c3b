#include "engine/Backup.h"

#include "base/FileIo.h"

#include <QFileInfo>

namespace selvane {

QString BackupPathOf(const QString& pagePath) {
    return pagePath + QLatin1String(kBackupSuffix);
}

BackupPair BackupPairFor(const QString& chosenPath) {
    const QLatin1String suffix(kBackupSuffix);
    if (chosenPath.endsWith(suffix, Qt::CaseInsensitive) && chosenPath.size() > suffix.size()) {
        return BackupPair{chosenPath.left(chosenPath.size() - suffix.size()), chosenPath};
    }
    return BackupPair{chosenPath, BackupPathOf(chosenPath)};
}

Result<void> WriteBackup(const QString& pagePath, const QString& backupPath) {
    const Result<QByteArray> bytes = readWholeFile(pagePath);
    if (!bytes) return bytes.error();
    return writeFileAtomically(backupPath, *bytes);
}

Result<void> RestoreFromBackup(const BackupPair& pair) {
    if (!QFileInfo(pair.backupPath).isFile()) {
        return Error{QStringLiteral("Backup file ") + pair.backupPath +
                     QStringLiteral(" not found. \r\n\r\nCan not restore the file.")};
    }
    const Result<QByteArray> bytes = readWholeFile(pair.backupPath);
    if (!bytes || !writeFileAtomically(pair.pagePath, *bytes).ok()) {
        return Error{QStringLiteral("Error when restore file: ") + pair.pagePath};
    }
    return {};
}

}  // namespace selvane

#include "base/FileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace selvane {

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo existing(path);
    const bool hadFile = existing.exists();
    const QFileDevice::Permissions permissions = hadFile ? existing.permissions()
                                                         : QFileDevice::Permissions{};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString())};
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Error{QStringLiteral("Cannot write the file %1: %2").arg(path, reason)};
    }
    if (hadFile) {
        file.setPermissions(permissions);
    }
    if (!file.commit()) {
        return Error{QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString())};
    }
    return {};
}

Result<QByteArray> readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString())};
    }
    return file.readAll();
}

}  // namespace selvane

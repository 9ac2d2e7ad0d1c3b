/*
 * Turns a protected site file back into its original bytes. A file not in the segmented format is
 * opened directly with the password and user name. A segmented file needs the site's key file,
 * looked for from the file's folder upward. That key is opened, and the file is then read with its
 * path below the key file's folder. A missing user name, when one is needed, gives NeedsUser;
 * every other failure gives Refused with its reason.
 */
#include "jobs/ProtectedFileOpening.h"

#include "base/FileIo.h"
#include "engine/SiteFile.h"
#include "engine/SiteKeys.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace selvane {

namespace {

OpenedProtectedFile refused(const QString& reason) {
    return {{}, ProtectedFileFault::Refused, reason};
}

}  // namespace

OpenedProtectedFile OpenProtectedSiteFileAt(const QString& path, const QByteArray& bytes,
                                            const QByteArray& password, const QByteArray& user) {
    const QString needsUser = QStringLiteral("The file opens for users: give a user name (--user).");
    if (!IsSegmentedSiteFile(bytes)) {
        // The user check comes before opening, so a missing user name is reported as NeedsUser
        // rather than as a refusal.
        if (ProtectedSiteFileOpensForUsers(bytes) && user.isEmpty()) return {{}, ProtectedFileFault::NeedsUser, needsUser};
        Result<QByteArray> opened = OpenProtectedSiteFile(bytes, password, user);
        if (!opened) return refused(opened.errorMessage());
        return {*opened, ProtectedFileFault::None, {}};
    }
    // The site's root is the nearest folder above the file with a key file.
    QDir root = QFileInfo(path).absoluteDir();
    std::optional<FileSnapshot> keyFile;
    for (;;) {
        FileFault fault = FileFault::None;
        Result<FileSnapshot> found = readFileSnapshot(root.filePath(QLatin1String(kSiteKeyFileName)), &fault);
        if (found) {
            keyFile = std::move(found).value();
            break;
        }
        // Only a missing key file lets the search climb; any other fault stops it with a refusal.
        if (fault != FileFault::Missing) return refused(found.errorMessage());
        // cdUp fails once the root of the file system is reached.
        if (!root.cdUp()) {
            return refused(QStringLiteral("No key file of the site (%1) lies in the file's folder or above it.")
                               .arg(QLatin1String(kSiteKeyFileName)));
        }
    }
    if (SiteKeyFileOpensForUsers(keyFile->bytes) && user.isEmpty()) return {{}, ProtectedFileFault::NeedsUser, needsUser};
    const Result<SiteKey> siteKey = OpenSiteKeyFile(keyFile->bytes, password, user);
    if (!siteKey) return refused(siteKey.errorMessage());

    // Feeds the in-memory bytes to the reader piece by piece; with 10 bytes, at 8 and a request of
    // 4, n is 2, and the next call returns 0.
    qsizetype at = 0;
    const auto read = [&bytes, &at](char* buffer, qsizetype size) {
        const qsizetype n = std::min(size, bytes.size() - at);
        std::memcpy(buffer, bytes.constData() + at, static_cast<size_t>(n));
        at += n;
        return n;
    };
    OpenedProtectedFile opened;
    // The file opens only under the path it has below the key file's folder.
    const Result<SiteFileHeader> header =
        ReadProtectedSiteFile(*siteKey, root.relativeFilePath(QFileInfo(path).absoluteFilePath()), read,
                              [&opened](QByteArrayView piece) {
                                  opened.bytes += piece;
                                  return true;
                              });
    if (!header) return refused(header.errorMessage());
    return opened;
}

}  // namespace selvane

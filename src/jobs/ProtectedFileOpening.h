#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Opening a protected site file as it lies in a deployed folder. A file of
// the current format is opened with the site's key file, the nearest one in
// the file's folder or above it, and its path below that folder; one of the
// earlier format carries its keys itself.

enum class ProtectedFileFault {
    None,
    NeedsUser,  // the file opens for users and no user name was given
    Refused,    // no key opens it, or it is damaged, renamed or moved
};

struct OpenedProtectedFile {
    QByteArray bytes;  // the original bytes, when opened
    ProtectedFileFault fault = ProtectedFileFault::None;
    QString reason;
};

// `bytes` are the protected file read from `path`.
OpenedProtectedFile OpenProtectedSiteFileAt(const QString& path, const QByteArray& bytes,
                                            const QByteArray& password, const QByteArray& user);

}  // namespace selvane

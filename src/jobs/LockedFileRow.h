#pragma once

#include <QList>
#include <QString>

namespace selvane {

// One row of the locked-files view: a page that a job protected or restored.
struct LockedFileRow {
    QString FileName;  // without folder
    QString Path;      // the folder, without a trailing separator (a root keeps it)
    QString Size;      // "NKB": bytes divided by 1000, remainder dropped

    QString fullPath() const;
    friend bool operator==(const LockedFileRow&, const LockedFileRow&) = default;
};

using LockedFileRows = QList<LockedFileRow>;

// The row of a page as it lies on disk now.
LockedFileRow lockedFileRowFor(const QString& pagePath);

}  // namespace selvane

#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Writes the whole file through a temporary file and an atomic rename, so that a
// failure leaves the old file as it was. An existing file keeps its permissions.
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

// Reads the whole file; an error names the file and the reason.
Result<QByteArray> readWholeFile(const QString& path);

}  // namespace selvane

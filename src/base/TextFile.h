#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Settings, project, list and CSV files are 8-bit text. An editor may save them
// with a UTF-8 byte-order mark, which is dropped; a file in UTF-16 or one that
// holds zero bytes cannot be read as such text and is refused, with a message
// that names the file, rather than read as (nearly) empty.
Result<QByteArray> textFileContent(const QByteArray& bytes, const QString& path);

// Reads a whole text file as above; an error names the file and the reason.
Result<QByteArray> readTextFile(const QString& path);

}  // namespace selvane

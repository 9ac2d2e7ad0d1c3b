/*
 * Compares a file's whole content with given bytes, refusing links, non-regular files and a size
 * mismatch before reading.
 */
#include "base/FileCompare.h"

#include <QFile>
#include <QFileInfo>

namespace selvane {

bool fileHoldsBytes(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() != bytes.size()) return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

}  // namespace selvane

/*
 * Checks the raw bytes of a text file: it refuses a UTF-16 byte-order mark or any zero byte, and
 * strips a UTF-8 byte-order mark. readTextFile reads the file first and then applies the same
 * check.
 */
#include "base/TextFile.h"

#include "base/FileIo.h"

namespace selvane {

Result<QByteArray> textFileContent(const QByteArray& bytes, const QString& path) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0')) {
        return Error{QStringLiteral("The file ") + path +
                     QStringLiteral(" is UTF-16 text or holds zero bytes. \r\n\r\n"
                                    "Please save it as 8-bit or UTF-8 text.")};
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3);
    return bytes;
}

Result<QByteArray> readTextFile(const QString& path) {
    const Result<QByteArray> bytes = readWholeFile(path);
    // A read error is passed on as it is.
    if (!bytes) return bytes;
    return textFileContent(*bytes, path);
}

}  // namespace selvane

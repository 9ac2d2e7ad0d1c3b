/*
 * Lists a folder's names as raw bytes through the POSIX directory calls, tests whether a name
 * survives Qt's file-name decoding and re-encoding, and spells names readably with \xNN escapes.
 */
#include "base/FolderNames.h"

#include <dirent.h>

#include <QFile>
#include <algorithm>

namespace selvane {

std::optional<QList<QByteArray>> listFolderNames(const QByteArray& nativeFolder) {
    // An empty folder argument lists the root folder.
    DIR* listing = ::opendir(nativeFolder.isEmpty() ? "/" : nativeFolder.constData());
    if (listing == nullptr)
        return std::nullopt;
    QList<QByteArray> names;
    while (const struct dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(listing);
    // Sorting compares bytes, so the order never depends on the order readdir returns.
    std::sort(names.begin(), names.end());
    return names;
}

bool isFaithfulName(const QByteArray& raw) {
    return QFile::encodeName(QFile::decodeName(raw)) == raw;
}

QString readableName(const QByteArray& raw) {
    QString text;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += QLatin1Char(c);
        } else {
            // Two upper-case hex digits always: byte 0x07 gives "\x07", byte 0xE9 gives "\xE9".
            text +=
                QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        }
    }
    return text;
}

}  // namespace selvane

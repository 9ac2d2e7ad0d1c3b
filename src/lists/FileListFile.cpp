/*
 * Writes a file list as one path per line and reads such text back into a FileList, noting the
 * paths it leaves out. Loading clears the list first, then reads, checks and adds the text, so on
 * any failure the list stays empty.
 */
#include "lists/FileListFile.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/TextLines.h"
#include "lists/FileList.h"

#include <QFile>

namespace selvane {

// Paths are encoded as file names for the local system, each ended by CR LF.
QByteArray fileListText(const FileList& list) {
    QByteArray text;
    for (const QString& path : list.paths()) {
        text += QFile::encodeName(path) + "\r\n";
    }
    return text;
}

Result<void> saveFileList(const QString& path, const FileList& list) {
    const Result<void> written = writeFileAtomically(path, fileListText(list));
    if (!written) return Error{QStringLiteral("Cannot create file %1").arg(path)};
    return {};
}

// Uses add rather than addPage, so case twins from a list file merge. Only a dropped line spelled
// differently from the kept entry is noted.
void addFileListText(FileList& list, const QByteArray& text, QStringList* passedOver) {
    for (const QByteArray& line : splitTextLines(text)) {
        const QString path = QFile::decodeName(line);
        if (list.add(path) || passedOver == nullptr) continue;
        const QString& kept = list.paths().value(list.indexOf(path));
        if (kept == path) continue;  // the same line twice
        passedOver->append(QStringLiteral("%1: left out, since the list holds %2 already (a list file does "
                                          "not tell names apart by letter case)")
                               .arg(path, kept));
    }
}

Result<void> loadFileList(const QString& path, FileList& list, QStringList* passedOver) {
    list.clear();
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes) return Error{QStringLiteral("Cannot open file %1").arg(path)};
    const Result<QByteArray> text = textFileContent(*bytes, path);
    if (!text) return text.error();
    addFileListText(list, *text, passedOver);
    return {};
}

}  // namespace selvane

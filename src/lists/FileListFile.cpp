#include "lists/FileListFile.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/TextLines.h"
#include "lists/FileList.h"

#include <QFile>

namespace selvane {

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

void addFileListText(FileList& list, const QByteArray& text) {
    for (const QByteArray& line : splitTextLines(text)) {
        list.add(QFile::decodeName(line));
    }
}

Result<void> loadFileList(const QString& path, FileList& list) {
    list.clear();
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes) return Error{QStringLiteral("Cannot open file %1").arg(path)};
    const Result<QByteArray> text = textFileContent(*bytes, path);
    if (!text) return text.error();
    addFileListText(list, *text);
    return {};
}

}  // namespace selvane

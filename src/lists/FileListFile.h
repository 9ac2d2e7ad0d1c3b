#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace selvane {

class FileList;

// List files (.lst): every entry in list order, each followed by CR LF, as
// 8-bit text without a byte-order mark.
QByteArray fileListText(const FileList& list);
Result<void> saveFileList(const QString& path, const FileList& list);

// Empties the list, then adds every line of the file unchanged (no trimming, no
// existence test) under the list's order and duplicate rule: a line that
// differs from an entry only in letter case is left out, and named in
// `passedOver` ("<line>: ..."), since it may be another page. A blank line adds
// one empty entry; a final line break adds nothing. When the file cannot be read
// the list stays empty and the error says "Cannot open file <path>".
void addFileListText(FileList& list, const QByteArray& text, QStringList* passedOver = nullptr);
Result<void> loadFileList(const QString& path, FileList& list, QStringList* passedOver = nullptr);

}  // namespace selvane

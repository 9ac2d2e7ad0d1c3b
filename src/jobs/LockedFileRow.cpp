/*
 * Turns a page path into a locked-files row, and a row back into a full path, adding a separator
 * unless the folder already ends with one.
 */
#include "jobs/LockedFileRow.h"

#include "lists/FileList.h"

namespace selvane {

QString LockedFileRow::fullPath() const {
    if (Path.endsWith(u'/') || Path.endsWith(u'\\')) return Path + FileName;
    return Path + u'/' + FileName;
}

LockedFileRow lockedFileRowFor(const QString& pagePath) {
    return LockedFileRow{fileNamePart(pagePath), folderPart(pagePath),
                         sizeText(fileSizeOrZero(pagePath))};
}

}  // namespace selvane

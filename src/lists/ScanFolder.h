#pragma once

#include <QString>
#include <QStringList>

namespace selvane {

class FileList;
class UserInteraction;

// Whether a file name ends in one of the extensions a folder scan collects
// (.htm, .html, .php, .asp, .aspx, in any letter case). Server-side includes
// (.shtm, .shtml) and backup copies are left out on purpose.
bool isScannedPageName(const QString& fileName);

// The pages of a folder, and of all its sub-folders when asked, as folder +
// separator + name. One trailing separator of the folder is dropped. A folder
// reached again through a link (a symbolic link or junction pointing back up
// the tree or to a folder already scanned) is not scanned twice, so the scan
// ends on every tree.
QStringList ScanFolder(const QString& folder, bool includeSubFolders);

// Adds the pages of ScanFolder to the list; returns how many were new.
int ScanFolderInto(FileList& list, const QString& folder, bool includeSubFolders);

// The check of the add-folder dialog: the text must name an existing folder,
// otherwise the warning "The folder <text> does not exist!" is shown.
bool checkScanFolder(const QString& folderText, UserInteraction& ui);

}  // namespace selvane

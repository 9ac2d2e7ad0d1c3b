#pragma once

#include <QString>
#include <QStringList>

namespace selvane {

class FileList;
class UserInteraction;

// Whether a file name ends in one of the extensions a folder scan collects
// (.htm, .html, .shtm, .shtml, .php, .asp, .aspx, in any letter case): every
// page that a job locks, so that none of them is copied into an output folder
// or left locked by an un-lock unnoticed. Backup copies are left out.
bool isScannedPageName(const QString& fileName);

struct FolderScan {
    QStringList pages;
    // One line for each page that could not be listed, naming it and saying
    // why: a name that is not valid UTF-8, a link to a file outside the folder.
    QStringList refused;
};

// The pages of a folder, and of all its sub-folders when asked, as folder +
// separator + name. One trailing separator of the folder is dropped. The scan
// never leaves the chosen folder: links to folders are not followed, and a
// link to a page is listed by the name of its target when that lies inside the
// folder, and refused otherwise. Pages whose names cannot be opened by name
// (not valid UTF-8) are refused by name, never passed over silently.
FolderScan ScanFolderForPages(const QString& folder, bool includeSubFolders);
QStringList ScanFolder(const QString& folder, bool includeSubFolders);

// Adds the pages of a scan to the list, case twins included (FileList::addPage);
// returns how many were new. The lines
// of the pages refused are added to `refused` when given.
int ScanFolderInto(FileList& list, const QString& folder, bool includeSubFolders,
                   QStringList* refused = nullptr);

// The check of the add-folder dialog: the text must name an existing folder,
// otherwise the warning "The folder <text> does not exist!" is shown.
bool checkScanFolder(const QString& folderText, UserInteraction& ui);

}  // namespace selvane

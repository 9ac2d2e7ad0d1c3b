#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace selvane::cli {

enum class IfLocked;

// Whether the command line locks a file of this name: HTML pages (.htm, .html,
// .shtm, .shtml) and server pages (.php, .asp, .aspx), in any letter case.
bool isLockablePage(const QString& path);

// The pages a lock job walks, and a line "<path>: <reason>" for every file
// named that it passes over (missing, a backup copy, not a page).
struct PageSelection {
    QStringList pages;
    QStringList passedOver;
};

// Pages named on the command line: a folder brings its pages and those of its
// sub-folders (as the wizard's folder scan finds them); a file must exist and
// be a page. The pages are sorted and free of duplicates as the wizard keeps
// them.
PageSelection selectNamedPages(const QStringList& arguments);

// The pages of a project's file list, under the same rules for files.
PageSelection selectProjectPages(const QStringList& files);

// A line "<path>: <reason>" for every page of a job that was not done, in the
// job's order: skipped as locked before, not restored, not reached after the
// job stopped, or not locked for the reason given above it.
QStringList pagesNotDone(const QStringList& pages, const QSet<QString>& done,
                         const QHash<QString, IfLocked>& lockedBeforeAnswers, bool stopped);

// Pages named on the command line of a command that reads them: a folder
// brings its pages and those of its sub-folders; the list is sorted and free of
// duplicates as the wizard keeps it. Pages a folder scan cannot list are named
// in `refused`.
QStringList collectPages(const QStringList& arguments, QStringList& refused);

// The protected site files below the folders among the arguments (a file
// named by itself is checked whatever it is). Links are not followed.
QStringList collectProtectedSiteFiles(const QStringList& arguments, const QStringList& pages);

// The pages and protected site files that verify and recover work on: files
// named, and below each folder named its pages and protected files.
QStringList collectNamedFiles(const QStringList& arguments, QStringList& refused);

}  // namespace selvane::cli

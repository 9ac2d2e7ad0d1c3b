#pragma once

#include "base/ContentFileNames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace selvane {

// A page with a stand-alone login keeps its text in a content file beside it;
// the locked page encrypts only a redirect page that sets the cookie
// "qorvverify" and loads the content file, and the content file sends every
// visitor without that cookie back to the locked page.

// The script in front of the content file's "</head>": without the cookie the
// browser goes to the locked page.
QByteArray ContentGuardScript(const QString& pageFileName);

// The content file: the page file's bytes with the guard script in front of the
// first "</head>", or at the beginning when there is none. An 8-bit or UTF-8
// page ends at its first zero byte; a UTF-16 page is kept whole and gets the
// script in its own encoding.
QByteArray ContentFileText(const QByteArray& pageFileBytes, const QString& pageFileName);

// What the locked page encrypts instead of its text: sets the cookie and loads
// the content file (with the address's query string), with a link to it for
// browsers that do not follow.
QByteArray RedirectPage(const QString& contentFileName);

// After a page was put back from its backup: deletes the content files that
// stand-alone logins of that page left in its folder, in any program run. A
// file is deleted only when its name has the form ContentFileName gives (or the
// "<base>_lockcontent<.ext>" of older releases) and it carries the guard script
// for this page or is itself a strong page, so files of the user are never
// touched. Returns the paths
// deleted.
QStringList RemoveStandaloneContentFiles(const QString& pagePath);

// The same for a page locked again: the content file of the new lock is kept.
QStringList RemoveEarlierContentFiles(const QString& pagePath, const QString& keepPath);

// The file names of one folder, listed once and sorted, for a job that removes
// the content files of many pages in that folder.
QStringList SortedFolderFileNames(const QString& folderPath);

// The same as above over a listing of the page's folder from
// SortedFolderFileNames, so that a job over many pages lists each folder once.
QStringList RemoveStandaloneContentFiles(const QString& pagePath, const QStringList& sortedFolderFileNames);

}  // namespace selvane

#pragma once

#include "base/Result.h"
#include "engine/StrongPage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace selvane {

// A protected site file: any file of a site that is not a page (an image, a
// style sheet, a PDF, a data file), encrypted as strong pages are. Its bytes are
// the text "selvane-file-1" and a line break, one line of JSON with the wrapped
// keys, and then the file's bytes under AES-256-GCM with the tag behind them
// (docs/strong-page-format.md). It keeps its name, so links to it still work;
// the site's service worker opens it for the browser after a login.

inline constexpr char kSiteFileFormatName[] = "selvane-file-1";

// The name of the service worker script a protected site gets at its root.
inline constexpr char kSiteWorkerName[] = "selvane-site-worker.js";

// The service worker script (resources/script/site-worker.js). `loginPage` is
// the page, relative to the site's root, that leads a visitor without a key
// to the login; empty: none.
QByteArray SiteWorkerScript(const QString& loginPage = {});

// The page of a site (paths relative to its root) that the worker leads a
// visitor to when a protected file is opened without a key: the root's index
// page, else the page nearest the root; empty for a site without pages.
QString SiteLoginPage(const QStringList& pages);

// The protected form of a file's bytes; `contentType` is what the worker
// answers the browser with when it opens the file.
Result<QByteArray> BuildProtectedSiteFile(const StrongKeyring& keyring, const QByteArray& bytes,
                                          const QByteArray& contentType);

// Whether the bytes (or their start) are a protected site file.
bool IsProtectedSiteFile(const QByteArray& bytes);

// Whether a protected site file's entries belong to users.
bool ProtectedSiteFileOpensForUsers(const QByteArray& file);

// The original bytes of a protected site file, with a password (and, for a
// user list, a user name). Errors: not such a file, damaged, or no entry opens.
Result<QByteArray> OpenProtectedSiteFile(const QByteArray& file, const QByteArray& password,
                                         const QByteArray& user = {});

// Whether the file is the same original under one of the keyring's keys: a
// second run leaves such a file as it is.
bool ProtectedSiteFileHolds(const QByteArray& file, const StrongKeyring& keyring,
                            const QByteArray& bytes);

// The content type a site file is served with, from its name's extension;
// application/octet-stream when the extension is not known.
QByteArray SiteFileContentType(const QString& fileName);

// Files the web server reads itself (its configuration, server-side scripts)
// stay as they are: encrypted, the server could not run or obey them.
bool IsServerReadFile(const QString& fileName);

// Files the host reads at the site's root (CNAME, _headers, _redirects) and
// below .well-known/: encrypted, the host could not read them, so they stay
// as they are unless the user asks for them to be protected.
bool IsHostingFile(const QString& relativePath);

// Whether a file's bytes register a service worker: a site's own worker takes
// the site's requests from the site's worker, which then opens no file.
bool RegistersServiceWorker(const QByteArray& bytes);

// Whether a path below the site's folder matches one of the public patterns
// (shell wildcards; a pattern without "/" matches the file name in any folder,
// one with "/" the whole relative path).
bool MatchesPublicPattern(const QString& relativePath, const QStringList& patterns);

}  // namespace selvane

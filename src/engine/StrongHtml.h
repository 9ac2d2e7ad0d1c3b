#pragma once

#include "base/Result.h"
#include "base/UserInteraction.h"
#include "engine/HtmlPageLock.h"
#include "engine/LockSettings.h"
#include "engine/LockTypes.h"
#include "engine/StrongPage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace selvane {

// A locked strong page in three pieces: the text before the content's base64,
// the base64 itself, made from the page's bytes as it is handed on, and the
// text after it, so that a large page is never whole in memory, encrypted or
// not.
using StrongPageText = PiecedText<StrongContentText>;

// A strong page as the engine writes it: the locked page and, for a stand-alone
// login, the content file beside it (itself a strong page of the original).
struct StrongLockedFiles {
    StrongPageText page;
    QString contentFilePath;  // empty without a stand-alone login
    std::optional<StrongPageText> contentFile;
};

// The script elements of a strong page: the data element and the login script
// (resources/strong-login.js with the page's settings in front of it, and its
// messages in the page's language).
QByteArray BuildStrongLoginScript(const LockSettings& settings, LockMode lockMode,
                                  ProtectionType protectionType, bool standalone,
                                  const QByteArray& dataElement, const QByteArray& language = {});

// The head copy of a strong page's login page: of the page's head only what a
// login page needs, rebuilt from its attributes: the character set, the
// viewport, the icons and, when CopyTitle asks for it, the title. Nothing else
// of the head (meta data, structured data, scripts, styles, anything with an
// id) is shown before the password. Nothing for UTF-16 pages, whose bytes a
// login page cannot carry.
QByteArray StrongHeadCopy(const QByteArray& pageBytes, bool copyTitle);

// Computes the locked page (and content file) from the page file's bytes; no
// file is touched. `siteWorker`: the site's service worker relative to the
// page, for a page of a protected site (BuildStrongDataElement).
Result<StrongLockedFiles> BuildStrongLockedFiles(const LockSettings& settings, const StrongKeyring& keyring,
                                                 const QString& pagePath, const QByteArray& pageBytes,
                                                 const QByteArray& templateText, LockMode lockMode,
                                                 ProtectionType protectionType,
                                                 const QByteArray& siteWorker = {});

// What a stand-alone strong login page decrypts to: it opens the content file
// (with the address's query string) at once, or by its link.
QByteArray StrongRedirectPage(const QString& contentFileName);

// The strong locked page of HtmlLockSource, from the job's keys in
// `request.strongKeys`: BuildStrongLockedFiles with the request's template,
// mode, protection type and site worker. On false the reason has been reported.
bool MakeStrongHtml(const LockSettings& settings, const HtmlPageRequest& request, const HtmlLockSource& source,
                    LockedHtml& locked, UserInteraction& interaction);

}  // namespace selvane

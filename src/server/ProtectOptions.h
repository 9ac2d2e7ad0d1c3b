#pragma once

#include "engine/LockSettings.h"
#include "engine/LockTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace selvane {

// What the server page protector takes from the locking settings, filled afresh
// for every page. Texts are bytes in the 8-bit page code page.
struct PROTECT_OPTIONS {
    bool MakeBackup = true;  // not consulted: server pages are always backed up
    selvane::LockMode LockMode = selvane::LockMode::Single;
    const UserChainList* UserChain = nullptr;  // multi-user mode only
    QList<QByteArray> Passwords;               // single-password mode only
    selvane::ProtectionType ProtectionType = selvane::ProtectionType::Page;
    int CookieDays = 365;
    bool Alert = false;
    QByteArray EdtAlert;
    bool Redirect = false;
    QByteArray EdtRedirect;
    QByteArray RedirectTarget;
    int ErrorAttempts = 3;
    bool UserCase = false;
    bool PassCase = false;
    bool RightClick = false;
    bool Print = false;
    bool TextSelection = false;
    bool Offline = false;
    bool Link = false;
    bool Refer = false;
    QByteArray EdtRefer;
    bool BlankOrRedirectTo = true;
    QByteArray EdtRedirectTo;
    bool DisableRememberUser = false;
    bool DisableRememberPass = false;
    QString TemplatePath;
    // The site's strong PHP keys (LockSettings); drawn per job when empty.
    QByteArray PhpSiteId;
    QByteArray PhpSecret;
};

// The record for one call. The settings must outlive it: the user chain is
// referred to, not copied.
PROTECT_OPTIONS FillProtectOptions(const LockSettings& settings);

}  // namespace selvane

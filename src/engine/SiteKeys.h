#pragma once

#include "base/Result.h"
#include "engine/StrongPage.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace selvane {

// The key file of a protected site (docs/strong-page-format.md): one random
// site key per key epoch, wrapped once under each credential's key. It lies at
// the site's root; the site's protected files carry the epoch's identifier and
// are opened with keys derived from the site key, so a file does not grow with
// the number of credentials. A credential taken away starts a new epoch: the
// site key it could unwrap opens nothing the job writes afterwards.

inline constexpr char kSiteKeyFileName[] = "selvane-site-keys.json";
inline constexpr char kSiteKeyFormatName[] = "selvane-keys-1";
inline constexpr int kSiteEpochSize = 16;

struct SiteKey {
    QByteArray epoch;  // kSiteEpochSize bytes
    QByteArray key;    // kAesKeySize bytes
};

// The key file's text: the keyring's settings, the epoch and the site key
// wrapped under every key of the keyring.
Result<QByteArray> BuildSiteKeyFile(const StrongKeyring& keyring, const SiteKey& siteKey);

// What a job does with the site key, given the key file the folder holds.
struct SiteKeyPlan {
    SiteKey siteKey;
    // The key file must be written again (new epoch, or credentials added).
    bool writeKeyFile = true;
    // A new epoch began because a credential of the last one is not in this
    // job's (removed, or its password changed).
    bool credentialRemoved = false;
};

// Keeps the epoch of the existing key file when it was written for the
// keyring's settings, one of the keyring's keys opens it and every identifier
// it holds is one of the keyring's; draws a new epoch and site key otherwise.
// `existing` is empty when there is no key file yet.
Result<SiteKeyPlan> PlanSiteKey(const StrongKeyring& keyring, const std::optional<QByteArray>& existing);

// The site key of a key file for a password (and, for a user list, a user name).
Result<SiteKey> OpenSiteKeyFile(const QByteArray& keyFile, const QByteArray& password, const QByteArray& user = {});

// Whether the key file's entries belong to users.
bool SiteKeyFileOpensForUsers(const QByteArray& keyFile);

}  // namespace selvane

/*
 * Builds, plans and opens the JSON key file of a protected site. PlanSiteKey reads the file a
 * folder already holds and compares its credential identifiers and settings with the job's
 * keyring. It then either keeps the old epoch and unwrapped site key or draws fresh random ones.
 * BuildSiteKeyFile writes the chosen key wrapped under every keyring key. OpenSiteKeyFile is the
 * reading side for one password and an optional user name. Every reader goes through parse.
 */
#include "engine/SiteKeys.h"

#include "engine/StrongCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace selvane {

namespace {

// Gives nothing for bad JSON, a top-level array or scalar, or a missing or different format
// member, so callers treat all of these as having no usable key file.
std::optional<QJsonObject> parse(const QByteArray& keyFile) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(keyFile, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != QLatin1String(kSiteKeyFormatName)) return std::nullopt;
    return object;
}

Result<SiteKey> newSiteKey() {
    Result<QByteArray> epoch = secureRandomBytes(kSiteEpochSize);
    if (!epoch) return epoch.error();
    Result<QByteArray> key = secureRandomBytes(kAesKeySize);
    if (!key) return key.error();
    return SiteKey{*epoch, *key};
}

}  // namespace

// An empty keyring is refused before anything is wrapped. The text is assembled by hand, so the
// header members, epoch and keys keep a fixed order, and Base64 needs no JSON escaping.
Result<QByteArray> BuildSiteKeyFile(const StrongKeyring& keyring, const SiteKey& siteKey) {
    if (keyring.keys.isEmpty()) return Error{QStringLiteral("No password or user opens the site.")};
    const Result<QByteArray> keys = StrongKeyEntries(keyring, siteKey.key);
    if (!keys) return keys.error();
    QByteArray out = "{";
    out += StrongHeaderMembers(keyring, kSiteKeyFormatName);
    out += ",\"epoch\":\"" + siteKey.epoch.toBase64() + '"';
    out += ",\"keys\":[" + *keys + "]}\n";
    return out;
}

// Example: the old file holds ids {a,b} and the keyring {a,b,c}. Nothing is removed, so the epoch
// stays, and writeKeyFile is true because the sets differ. With keyring {a}, b is removed, a new
// epoch is drawn and credentialRemoved is true. An unreadable or foreign file gets a fresh key
// with credentialRemoved false.
Result<SiteKeyPlan> PlanSiteKey(const StrongKeyring& keyring, const std::optional<QByteArray>& existing) {
    const std::optional<QJsonObject> object = existing ? parse(*existing) : std::nullopt;
    if (object) {
        const QSet<QByteArray> ours = StrongKeyringIds(keyring);
        const QSet<QByteArray> theirs = StrongEntryIds(*object);
        const std::optional<QByteArray> epoch = StrongBase64Member(*object, "epoch", kSiteEpochSize);
        const bool sameSettings = StrongSettingsMatch(*object, keyring, kSiteKeyFormatName);
        // An identifier that is not ours is a credential taken away (or its
        // password changed); new ones alone keep the epoch.
        const bool removed = !ours.contains(theirs);
        if (epoch && sameSettings && !removed) {
            // When no keyring key unwraps the old site key, control falls through to a new epoch
            // even though no id was removed.
            if (const std::optional<QByteArray> key = UnwrapWithKeyring(*object, keyring)) {
                // The file needs no rewrite only when both identifier sets are equal.
                return SiteKeyPlan{SiteKey{*epoch, *key}, theirs != ours, false};
            }
        }
        Result<SiteKey> fresh = newSiteKey();
        if (!fresh) return fresh.error();
        return SiteKeyPlan{*fresh, true, removed || !sameSettings};
    }
    Result<SiteKey> fresh = newSiteKey();
    if (!fresh) return fresh.error();
    return SiteKeyPlan{*fresh, true, false};
}

Result<SiteKey> OpenSiteKeyFile(const QByteArray& keyFile, const QByteArray& password, const QByteArray& user) {
    const std::optional<QJsonObject> object = parse(keyFile);
    // The epoch's size is checked before any unwrapping, so a damaged file gives the same message
    // whatever the password.
    const std::optional<QByteArray> epoch = object ? StrongBase64Member(*object, "epoch", kSiteEpochSize) : std::nullopt;
    if (!object || !epoch) return Error{QStringLiteral("The site's key file is damaged.")};
    Result<QByteArray> key = UnwrapStrongContentKey(*object, kSiteKeyFormatName, password, user, QStringLiteral("site"));
    if (!key) return key.error();
    return SiteKey{*epoch, *key};
}

bool SiteKeyFileOpensForUsers(const QByteArray& keyFile) {
    const std::optional<QJsonObject> object = parse(keyFile);
    return object && object->value(QStringLiteral("users")).toBool();
}

}  // namespace selvane

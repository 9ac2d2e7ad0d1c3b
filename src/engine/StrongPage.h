#pragma once

#include "base/Result.h"
#include "engine/LockSettings.h"
#include "engine/PiecedText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace selvane {

// The strong page format (docs/strong-page-format.md): the page's own bytes
// under AES-256-GCM with a random key per page, that key wrapped once for every
// credential under a key-encryption key from PBKDF2-HMAC-SHA256. The page holds
// no password and no user name; a wrapped key is found by an identifier derived
// from its key-encryption key.

inline constexpr char kStrongFormatName[] = "selvane-strong-1";
inline constexpr char kStrongDataElementId[] = "qvstrong";
inline constexpr char kStrongIdLabel[] = "selvane key id";
inline constexpr int kStrongIdSize = 16;

// One credential's key-encryption key and the identifier of its entries.
struct StrongKey {
    QByteArray id;   // kStrongIdSize bytes
    QByteArray kek;  // kAesKeySize bytes
    friend bool operator==(const StrongKey&, const StrongKey&) = default;
};

// Everything a job derives once and every page of the job shares.
struct StrongKeyring {
    QByteArray salt;
    int iterations = kStrongIterationsDefault;
    bool passCase = false;
    bool userCase = false;
    bool users = false;       // credentials are user name and password pairs
    QList<StrongKey> keys;    // one per distinct credential, ordered by id
};

// A password or user name as the key derivation takes it: its UTF-8 bytes
// (text that is not valid UTF-8 is read as ISO-8859-1), lowercased when `fold`.
QByteArray strongCredentialText(const QByteArray& text, bool fold);

// The key of one credential; an empty user stands for a password credential.
Result<StrongKey> deriveStrongKey(const QByteArray& password, const QByteArray& user,
                                  const QByteArray& salt, int iterations, bool passCase,
                                  bool userCase);

// Derives the key of every credential of the settings (the single password and,
// under MorePasswords, each extra password; or each user), spread over the
// machine's cores. `progress(done, total)` is called on the calling thread while
// the derivation runs, often enough to keep a window responsive. The salt must
// be there already (ensureSiteKeys).
Result<StrongKeyring> DeriveStrongKeyring(const LockSettings& settings,
                                          const std::function<void(int, int)>& progress = {});

// How many credentials DeriveStrongKeyring would derive for these settings.
int strongCredentialCount(const LockSettings& settings);

// The text encoding label the browser decodes the page's bytes with: a byte
// order mark, else the page's own charset declaration, else the charset the
// settings choose, else UTF-8 when the bytes are valid UTF-8, else windows-1252.
QByteArray strongPageCharset(const QByteArray& pageBytes, const LockSettings& settings);

// The base64 text of a strong page's "content" member: the page's bytes under
// AES-256-GCM, encrypted and written in base64 piece by piece as they are
// handed on, so that neither the ciphertext nor its base64 is ever whole in
// memory. It shares the page's bytes and keeps the content key and nonce, so
// handing it on again gives the same text.
class StrongContentText {
public:
    StrongContentText() = default;
    StrongContentText(QByteArray pageBytes, QByteArray contentKey, QByteArray nonce);

    qsizetype size() const;
    // Hands the text to `write` block by block; false as soon as `write` is,
    // or when the encryption fails.
    bool writeTo(const std::function<bool(QByteArrayView block)>& write) const;

private:
    QByteArray m_pageBytes;
    QByteArray m_contentKey;
    QByteArray m_nonce;
};

// A strong page's data element in three pieces: its text up to the content's
// base64, the base64 as it is made, and the text after it.
using StrongDataElement = PiecedText<StrongContentText>;

// The data element of a strong page: a <script type="application/json"> element
// holding the encrypted page and its wrapped keys. `afterContent` is markup the
// login script adds behind the decrypted page (the page option scripts); it is
// not part of the page's bytes.
// `siteWorker`, when given, is the address of the site's service worker
// relative to the page: a page of a protected site hands it the key after a
// login (engine/SiteFile.h).
Result<StrongDataElement> MakeStrongDataElement(const StrongKeyring& keyring, const QByteArray& pageBytes,
                                                const QByteArray& charset, const QByteArray& afterContent,
                                                const QByteArray& siteWorker = {});
// The same element whole.
Result<QByteArray> BuildStrongDataElement(const StrongKeyring& keyring, const QByteArray& pageBytes,
                                          const QByteArray& charset, const QByteArray& afterContent,
                                          const QByteArray& siteWorker = {});

// The pieces every object of the strong formats shares, for the other formats
// built on it (engine/SiteFile.h).
// The members ahead of "keys": format, kdf, iterations, salt and the case rules.
QByteArray StrongHeaderMembers(const StrongKeyring& keyring, const char* formatName);
// The "keys" array's elements: the content key wrapped under every key of the keyring.
Result<QByteArray> StrongKeyEntries(const StrongKeyring& keyring, const QByteArray& contentKey);
// A JSON string that can stand anywhere in markup (printable ASCII only).
QByteArray StrongJsonString(const QByteArray& text);
// A base64 member's bytes; nullopt when missing, malformed or of another size.
std::optional<QByteArray> StrongBase64Member(const QJsonObject& object, const char* name,
                                             qsizetype expectedSize = -1);
// Whether an object was written for this keyring's settings (format, key
// derivation and case rules), whatever its entries.
bool StrongSettingsMatch(const QJsonObject& data, const StrongKeyring& keyring, const char* formatName);
// The base64 identifiers of an object's entries, and of a keyring's keys.
QSet<QByteArray> StrongEntryIds(const QJsonObject& data);
QSet<QByteArray> StrongKeyringIds(const StrongKeyring& keyring);
// Whether an object was written for exactly this keyring's settings and keys.
bool StrongHeaderMatches(const QJsonObject& data, const StrongKeyring& keyring, const char* formatName);
// The content key, unwrapped with one of the keyring's keys.
std::optional<QByteArray> UnwrapWithKeyring(const QJsonObject& data, const StrongKeyring& keyring);
// The content key for a password (and user name), derived as the object says.
// `what` names the thing in messages ("page", "file").
Result<QByteArray> UnwrapStrongContentKey(const QJsonObject& data, const char* formatName,
                                          const QByteArray& password, const QByteArray& user,
                                          const QString& what);

// Whether a page carries a strong data element.
bool IsStrongPage(const QByteArray& lockedPage);

// What a strong page decrypts to.
struct StrongPageContent {
    QByteArray bytes;     // the page's original bytes
    QByteArray charset;   // the label the browser decodes them with
};

// Whether the strong page's entries belong to users (a user name is needed).
bool StrongPageOpensForUsers(const QByteArray& lockedPage);

// Decrypts a strong page with a password (and, for pages of users, the user
// name), folded as the page says. Errors: not a strong page, a damaged data
// element, or no entry opens with this password (and user).
Result<StrongPageContent> DecryptStrongPage(const QByteArray& lockedPage, const QByteArray& password,
                                            const QByteArray& user = {});

}  // namespace selvane

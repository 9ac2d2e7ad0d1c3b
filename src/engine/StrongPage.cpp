/*
 * Writes and reads the strong page format. A key is derived from each password, or from each user
 * and password, and used to wrap one random content key with AES-256-GCM. The page's bytes are
 * encrypted under that content key and stored as base64 in a JSON data element inside a script
 * tag. DeriveStrongKeyring derives the keys on worker threads, and MakeStrongDataElement turns a
 * keyring and a page into the element in three pieces, so the encrypted content is produced only
 * while it is written. The header helpers let other code compare a locked page against the current
 * keyring. DecryptStrongPage reverses the path: it finds the element, parses it, derives the key
 * for one credential, unwraps the content key and decrypts.
 */
#include "engine/StrongPage.h"

#include "base/TextLines.h"
#include "engine/CaseFold.h"
#include "engine/StrongCrypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace selvane {

namespace {

// Searched for verbatim by IsStrongPage, StrongPageOpensForUsers and DecryptStrongPage; the JSON
// starts right after it, at its sizeof less one for the terminating zero.
constexpr char kDataElementStart[] = "<script type=\"application/json\" id=\"qvstrong\">";
// The JSON ends at the first "</script>" after the start tag; jsonString escapes every "<", so no
// string inside the JSON can hold one.
constexpr char kDataElementEnd[] = "</script>";
// Written into every header and required by UnwrapStrongContentKey; a page naming any other
// derivation is refused as an unknown format.
constexpr char kKdfName[] = "PBKDF2-HMAC-SHA256";

// A password credential has an empty user, and deriveStrongKey then uses the site salt alone.
struct Credential {
    QByteArray password;
    QByteArray user;  // empty: a password credential
};

// In single mode only the main password is trimmed; extra passwords count only with MorePasswords
// and are taken as they are. In multi-user mode a user needs both a name and a password. Empty
// entries are skipped and duplicates are kept here; DeriveStrongKeyring drops them by identifier.
QList<Credential> credentialsOf(const LockSettings& settings) {
    QList<Credential> list;
    if (settings.SingleMode) {
        const QByteArray main = trimBlanks(settings.SinglePassword);
        if (!main.isEmpty()) list.append({main, {}});
        if (settings.MorePasswords) {
            for (const ExtraPassword& extra : settings.ExtraPasswords) {
                if (!extra.Password.isEmpty()) list.append({extra.Password, {}});
            }
        }
    } else {
        for (const TUserList& user : settings.UserChain) {
            if (!user.User.isEmpty() && !user.Password.isEmpty()) list.append({user.Password, user.User});
        }
    }
    return list;
}

bool isValidUtf8(const QByteArray& bytes) {
    return QByteArrayView(bytes).isValidUtf8();
}

QByteArray base64(const QByteArray& bytes) {
    return bytes.toBase64();
}

// Null when the value is not a string, is not strict base64, or does not decode to `expectedSize`
// bytes; -1 accepts any size.
std::optional<QByteArray> fromBase64(const QJsonValue& value, qsizetype expectedSize = -1) {
    if (!value.isString()) return std::nullopt;
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || (expectedSize >= 0 && decoded.decoded.size() != expectedSize)) return std::nullopt;
    return decoded.decoded;
}

// A JSON string literal that can stand inside a script element: "<", ">" and
// "&" are escaped, so no "</script>" or "<!--" can appear, and so is every byte
// outside printable ASCII (read as ISO-8859-1).
QByteArray jsonString(const QByteArray& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// A charset name qualifies only when it is made of these characters.
bool isLabelCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
}

// The charset named by a <meta> declaration in the page's head, or empty.
QByteArray declaredCharset(const QByteArray& pageBytes) {
    // Only the first 64 KiB are lowercased and searched, up to "</head>". In each <meta tag, the
    // first "charset" is followed past spaces, "=" and quotes. For content="text/html;
    // charset=ISO-8859-1" the label read is "iso-8859-1", and for charset="UTF-8" it is "utf-8".
    const QByteArray lower = pageBytes.left(64 * 1024).toLower();
    const qsizetype headEnd = lower.indexOf("</head>");
    const QByteArray head = headEnd < 0 ? lower : lower.left(headEnd);
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
        const qsizetype tagEnd = head.indexOf('>', at);
        const QByteArray tag = head.mid(at, tagEnd < 0 ? -1 : tagEnd - at);
        qsizetype c = tag.indexOf("charset");
        if (c < 0) continue;
        c += 7;
        while (c < tag.size() && (tag[c] == ' ' || tag[c] == '=' || tag[c] == '"' || tag[c] == '\'')) ++c;
        qsizetype end = c;
        while (end < tag.size() && isLabelCharacter(tag[end])) ++end;
        if (end > c) return tag.mid(c, end - c);
    }
    return {};
}

}  // namespace

QByteArray StrongJsonString(const QByteArray& text) {
    return jsonString(text);
}

std::optional<QByteArray> StrongBase64Member(const QJsonObject& object, const char* name, qsizetype expectedSize) {
    return fromBase64(object.value(QLatin1String(name)), expectedSize);
}

// Bytes that are valid UTF-8 are read as UTF-8 and others as Latin-1, then folded when asked and
// written out as UTF-8. The Latin-1 byte E9 and the UTF-8 bytes C3 A9 therefore give the same
// credential text.
QByteArray strongCredentialText(const QByteArray& text, bool fold) {
    const QString decoded = isValidUtf8(text) ? QString::fromUtf8(text) : QString::fromLatin1(text);
    return (fold ? FoldLikeScript(decoded) : decoded).toUtf8();
}

// The user's text, folded by `userCase`, is appended to the salt. PBKDF2 then gives the 32-byte
// key-encryption key, and the entry identifier is the first kStrongIdSize bytes of an HMAC of
// kStrongIdLabel under that key. The identifier lets a page's entry be found without trying each
// wrapped key.
Result<StrongKey> deriveStrongKey(const QByteArray& password, const QByteArray& user,
                                  const QByteArray& salt, int iterations, bool passCase,
                                  bool userCase) {
    const QByteArray credentialSalt = user.isEmpty() ? salt : salt + strongCredentialText(user, userCase);
    Result<QByteArray> kek =
        pbkdf2Sha256(strongCredentialText(password, passCase), credentialSalt, iterations, kAesKeySize);
    if (!kek) return kek.error();
    const Result<QByteArray> id = hmacSha256(*kek, kStrongIdLabel);
    if (!id) return id.error();
    return StrongKey{id->left(kStrongIdSize), *kek};
}

// Counts credentials before duplicates are dropped, so it can be larger than the number of keys in
// the keyring.
int strongCredentialCount(const LockSettings& settings) {
    return static_cast<int>(credentialsOf(settings).size());
}

// The header values are fixed before any derivation. userCase counts only in multi-user mode, and
// a salt of any size but kStrongSaltSize is an error before work starts.
Result<StrongKeyring> DeriveStrongKeyring(const LockSettings& settings,
                                          const std::function<void(int, int)>& progress) {
    StrongKeyring keyring;
    keyring.salt = settings.StrongSalt;
    keyring.iterations = strongIterations(settings);
    keyring.passCase = settings.PassCase;
    keyring.userCase = !settings.SingleMode && settings.UserCase;
    keyring.users = !settings.SingleMode;
    if (keyring.salt.size() != kStrongSaltSize) {
        return Error{QStringLiteral("Strong encryption needs the site's salt; none is kept yet.")};
    }

    const QList<Credential> credentials = credentialsOf(settings);
    const auto total = static_cast<int>(credentials.size());
    // One slot per credential index. Each slot is written by exactly one worker and read only
    // after the threads are joined, so the writes need no lock.
    std::vector<std::optional<Result<StrongKey>>> derived(static_cast<std::size_t>(total));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    // `next++` on the atomic hands each worker a distinct index. `done` is raised under the mutex
    // so the waiting thread cannot miss the notification between its check and its wait.
    const auto work = [&] {
        for (int i = next++; i < total; i = next++) {
            const Credential& c = credentials[i];
            derived[static_cast<std::size_t>(i)] = deriveStrongKey(
                c.password, c.user, keyring.salt, keyring.iterations, keyring.passCase, keyring.userCase);
            {
                const std::lock_guard lock(mutex);
                ++done;
            }
            finished.notify_one();
        }
    };
    // hardware_concurrency may report 0, so there is at least one worker and at most one per
    // credential. With no credentials, one worker starts and finds no work.
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::max(total, 1));
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w) threads.emplace_back(work);
    {
        // Progress is called with the mutex released, so a slow callback never holds up a worker's
        // count. The loop wakes on a change or every 50 ms and reports each count it sees, down to
        // (total, total); with no credentials it reports (0, 0) once.
        std::unique_lock lock(mutex);
        for (;;) {
            const int now = done;
            if (progress) {
                lock.unlock();
                progress(now, total);
                lock.lock();
            }
            if (now == total) break;
            finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return done != now; });
        }
    }
    // Destroying the jthreads joins them. Every slot is filled by then, because `done` reached
    // `total`.
    threads.clear();

    // The first failed derivation in credential order ends the whole keyring. Credentials that
    // give the same identifier, such as a password listed twice, keep only the first key.
    for (std::optional<Result<StrongKey>>& key : derived) {
        if (!*key) return key->error();
        const StrongKey& k = key->value();
        if (std::none_of(keyring.keys.cbegin(), keyring.keys.cend(),
                         [&](const StrongKey& have) { return have.id == k.id; })) {
            keyring.keys.append(k);
        }
    }
    // Entries in the order of their identifiers, which says nothing about the
    // order of the users.
    std::sort(keyring.keys.begin(), keyring.keys.end(),
              [](const StrongKey& a, const StrongKey& b) { return a.id < b.id; });
    return keyring;
}

// The order of precedence is a byte-order mark, then a <meta> declaration, then the settings'
// double-byte charset when its name is a plain label (index 0 never counts), and finally utf-8 for
// valid UTF-8 or windows-1252 otherwise. An ASCII page with no declaration gives "utf-8".
QByteArray strongPageCharset(const QByteArray& pageBytes, const LockSettings& settings) {
    if (pageBytes.startsWith("\xEF\xBB\xBF")) return "utf-8";
    if (pageBytes.startsWith("\xFF\xFE")) return "utf-16le";
    if (pageBytes.startsWith("\xFE\xFF")) return "utf-16be";
    const QByteArray declared = declaredCharset(pageBytes);
    if (!declared.isEmpty()) return declared;
    if (settings.DoubleBytes && settings.CharsetIndex > 0 &&
        settings.CharsetIndex < static_cast<int>(CharsetTable.size())) {
        const QByteArray name = CharsetTable[static_cast<std::size_t>(settings.CharsetIndex)].name;
        if (std::all_of(name.cbegin(), name.cend(), isLabelCharacter)) return name.toLower();
    }
    return isValidUtf8(pageBytes) ? "utf-8" : "windows-1252";
}

// Each key wraps the content key under its own fresh 12-byte nonce. A 32-byte content key wraps to
// 48 bytes with the tag, 64 base64 characters. The entries are joined by commas without brackets;
// the caller adds "[" and "]".
Result<QByteArray> StrongKeyEntries(const StrongKeyring& keyring, const QByteArray& contentKey) {
    QByteArray keys;
    for (const StrongKey& key : keyring.keys) {
        Result<QByteArray> keyNonce = secureRandomBytes(kGcmIvSize);
        if (!keyNonce) return keyNonce.error();
        Result<QByteArray> wrapped = aesGcmEncrypt(key.kek, *keyNonce, contentKey);
        if (!wrapped) return wrapped.error();
        if (!keys.isEmpty()) keys += ',';
        keys += "{\"id\":\"" + base64(key.id) + "\",\"nonce\":\"" + base64(*keyNonce) + "\",\"key\":\"" +
                base64(*wrapped) + "\"}";
    }
    return keys;
}

// The members come without braces, in a fixed order, for the caller to place after its "{".
QByteArray StrongHeaderMembers(const StrongKeyring& keyring, const char* formatName) {
    const auto flag = [](bool b) { return QByteArray(b ? "true" : "false"); };
    QByteArray out = "\"format\":\"";
    out += formatName;
    out += "\",\"kdf\":\"";
    out += kKdfName;
    out += "\",\"iterations\":" + QByteArray::number(keyring.iterations);
    out += ",\"salt\":\"" + base64(keyring.salt) + '"';
    out += ",\"passCase\":" + flag(keyring.passCase);
    out += ",\"userCase\":" + flag(keyring.userCase);
    out += ",\"users\":" + flag(keyring.users);
    return out;
}

// Compares format, iterations, salt and the three flags, but neither kdf nor keys. A missing flag
// reads as false and missing iterations as 0.
bool StrongSettingsMatch(const QJsonObject& data, const StrongKeyring& keyring, const char* formatName) {
    return data.value(QStringLiteral("format")).toString() == QLatin1String(formatName) &&
           data.value(QStringLiteral("iterations")).toInt() == keyring.iterations &&
           fromBase64(data.value(QStringLiteral("salt"))) == keyring.salt &&
           data.value(QStringLiteral("passCase")).toBool() == keyring.passCase &&
           data.value(QStringLiteral("userCase")).toBool() == keyring.userCase &&
           data.value(QStringLiteral("users")).toBool() == keyring.users;
}

// Identifiers stay in their base64 text as stored. An entry without an id adds the empty text.
QSet<QByteArray> StrongEntryIds(const QJsonObject& data) {
    QSet<QByteArray> ids;
    for (const QJsonValue entry : data.value(QStringLiteral("keys")).toArray()) {
        ids.insert(entry.toObject().value(QStringLiteral("id")).toString().toLatin1());
    }
    return ids;
}

QSet<QByteArray> StrongKeyringIds(const StrongKeyring& keyring) {
    QSet<QByteArray> ids;
    for (const StrongKey& key : keyring.keys) ids.insert(base64(key.id));
    return ids;
}

// The size check catches repeated identifiers that set equality hides: a page holding {A, A, B}
// and a keyring of {A, B} give equal sets but sizes 3 and 2.
bool StrongHeaderMatches(const QJsonObject& data, const StrongKeyring& keyring, const char* formatName) {
    // The very set of entries: the same number of other credentials is not
    // the same site.
    return StrongSettingsMatch(data, keyring, formatName) &&
           data.value(QStringLiteral("keys")).toArray().size() == keyring.keys.size() &&
           StrongEntryIds(data) == StrongKeyringIds(keyring);
}

// Keyring keys are tried in order, and the first entry whose id matches decides the result. A
// malformed entry or a failed tag gives null at once, without trying the remaining keys.
std::optional<QByteArray> UnwrapWithKeyring(const QJsonObject& data, const StrongKeyring& keyring) {
    const QJsonArray entries = data.value(QStringLiteral("keys")).toArray();
    for (const StrongKey& key : keyring.keys) {
        const QString id = QString::fromLatin1(base64(key.id));
        for (const QJsonValue entry : entries) {
            const QJsonObject e = entry.toObject();
            if (e.value(QStringLiteral("id")).toString() != id) continue;
            const std::optional<QByteArray> keyNonce = fromBase64(e.value(QStringLiteral("nonce")), kGcmIvSize);
            const std::optional<QByteArray> wrapped = fromBase64(e.value(QStringLiteral("key")));
            if (!keyNonce || !wrapped) return std::nullopt;
            const Result<QByteArray> contentKey = aesGcmDecrypt(key.kek, *keyNonce, *wrapped);
            if (!contentKey || contentKey->size() != kAesKeySize) return std::nullopt;
            return *contentKey;
        }
    }
    return std::nullopt;
}

// Nothing is encrypted here. Each writeTo starts again from the same key and nonce, so repeated
// writes give the same bytes, and size() is known without encrypting.
StrongContentText::StrongContentText(QByteArray pageBytes, QByteArray contentKey, QByteArray nonce)
    : m_pageBytes(std::move(pageBytes)), m_contentKey(std::move(contentKey)), m_nonce(std::move(nonce)) {}

// The padded base64 length of ciphertext plus tag: for a 100-byte page, 116 bytes give (116 + 2) /
// 3 * 4 = 156 characters.
qsizetype StrongContentText::size() const {
    return (m_pageBytes.size() + kGcmTagSize + 2) / 3 * 4;
}

bool StrongContentText::writeTo(const std::function<bool(QByteArrayView block)>& write) const {
    Result<AesGcmEncryption> started = AesGcmEncryption::start(m_contentKey, m_nonce);
    if (!started) return false;
    AesGcmEncryption& encryption = started.value();
    // Whole groups of three bytes in every piece but the last, so that the
    // pieces' base64 texts joined are the base64 of the whole.
    constexpr qsizetype kPiece = 3 * 16 * 1024;
    // Room for the tag after the longest piece, so the last piece's tag is appended in place.
    QByteArray cipher(kPiece + kGcmTagSize, Qt::Uninitialized);
    const QByteArrayView plain(m_pageBytes);
    qsizetype done = 0;
    // The loop runs once even for an empty page: the piece is 0 bytes, and the block written is
    // the base64 of the 16-byte tag alone.
    do {
        const qsizetype piece = std::min(kPiece, plain.size() - done);
        if (!encryption.update(plain.sliced(done, piece), cipher.data())) return false;
        done += piece;
        qsizetype length = piece;
        if (done == plain.size()) {
            const QByteArray tag = encryption.finish();
            if (tag.isEmpty()) return false;
            std::memcpy(cipher.data() + piece, tag.constData(), kGcmTagSize);
            length += kGcmTagSize;
        }
        // A false from the writer stops the whole write and is passed on.
        if (!write(QByteArray::fromRawData(cipher.constData(), length).toBase64())) return false;
    } while (done < plain.size());
    return true;
}

// Each call draws a new content key and nonce, so the content file and the redirect page of one
// stand-alone login never share them.
Result<StrongDataElement> MakeStrongDataElement(const StrongKeyring& keyring, const QByteArray& pageBytes,
                                                const QByteArray& charset, const QByteArray& afterContent,
                                                const QByteArray& siteWorker) {
    // An empty keyring would leave a page that no credential opens.
    if (keyring.keys.isEmpty()) return Error{QStringLiteral("No password or user opens the page.")};
    Result<QByteArray> contentKey = secureRandomBytes(kAesKeySize);
    if (!contentKey) return contentKey.error();
    Result<QByteArray> nonce = secureRandomBytes(kGcmIvSize);
    if (!nonce) return nonce.error();
    // The encryption is set up once here, so that a library that cannot do
    // it says so now and not halfway through writing the page.
    const Result<AesGcmEncryption> usable = AesGcmEncryption::start(*contentKey, *nonce);
    if (!usable) return usable.error();
    const Result<QByteArray> keys = StrongKeyEntries(keyring, *contentKey);
    if (!keys) return keys.error();

    // `before` ends inside the open quotes of "content", and `after` starts by closing them, so
    // the base64 pieces join to one JSON string.
    StrongDataElement element;
    element.before = kDataElementStart;
    element.before += '{';
    element.before += StrongHeaderMembers(keyring, kStrongFormatName);
    element.before += ",\"charset\":" + jsonString(charset);
    element.before += ",\"keys\":[" + *keys + ']';
    element.before += ",\"nonce\":\"" + base64(*nonce) + '"';
    element.before += ",\"content\":\"";
    element.middle = StrongContentText(pageBytes, *contentKey, *nonce);
    // The after-content text and the optional worker path go through jsonString, like the charset,
    // so neither can end the script element.
    element.after = "\",\"after\":" + jsonString(afterContent);
    if (!siteWorker.isEmpty()) element.after += ",\"worker\":" + jsonString(siteWorker);
    element.after += '}';
    element.after += kDataElementEnd;
    return element;
}

// The same element joined into one byte array, with the whole encrypted page in memory.
Result<QByteArray> BuildStrongDataElement(const StrongKeyring& keyring, const QByteArray& pageBytes,
                                          const QByteArray& charset, const QByteArray& afterContent,
                                          const QByteArray& siteWorker) {
    const Result<StrongDataElement> element =
        MakeStrongDataElement(keyring, pageBytes, charset, afterContent, siteWorker);
    if (!element) return element.error();
    return element->toBytes();
}

// Looks only for the start tag's text; nothing is parsed.
bool IsStrongPage(const QByteArray& lockedPage) {
    return lockedPage.contains(kDataElementStart);
}

// Unparseable JSON gives an empty object, which reads as a page not for users.
bool StrongPageOpensForUsers(const QByteArray& lockedPage) {
    const qsizetype start = lockedPage.indexOf(kDataElementStart);
    if (start < 0) return false;
    const qsizetype jsonStart = start + qsizetype(sizeof kDataElementStart) - 1;
    const qsizetype end = lockedPage.indexOf(kDataElementEnd, jsonStart);
    if (end < 0) return false;
    const QJsonDocument document = QJsonDocument::fromJson(lockedPage.mid(jsonStart, end - jsonStart));
    return document.object().value(QStringLiteral("users")).toBool();
}

// The iteration cap is checked before the costly derivation, so a page cannot make it run without
// limit. Missing iterations read as 0 and count as damage. A page for users demands a name, while
// a page without users ignores any name given. Only the first entry with a matching id is tried: a
// malformed entry or a bad tag means damage, and no match means wrong credentials.
Result<QByteArray> UnwrapStrongContentKey(const QJsonObject& data, const char* formatName,
                                          const QByteArray& password, const QByteArray& user,
                                          const QString& what) {
    const Error damaged{QStringLiteral("The %1's encrypted data is damaged.").arg(what)};
    if (data.value(QStringLiteral("format")).toString() != QLatin1String(formatName) ||
        data.value(QStringLiteral("kdf")).toString() != QLatin1String(kKdfName)) {
        return Error{QStringLiteral("The %1 uses a strong format this version does not know.").arg(what)};
    }
    const int iterations = data.value(QStringLiteral("iterations")).toInt(0);
    const std::optional<QByteArray> salt = fromBase64(data.value(QStringLiteral("salt")));
    const QJsonValue keys = data.value(QStringLiteral("keys"));
    if (iterations > kStrongIterationsMaximum) {
        return Error{QStringLiteral("The %1 asks for %2 key iterations, more than the %3 a page may ask for: "
                                    "it is damaged or hostile and has not been opened.")
                         .arg(what)
                         .arg(iterations)
                         .arg(kStrongIterationsMaximum)};
    }
    if (iterations < 1 || !salt || salt->isEmpty() || !keys.isArray()) return damaged;
    const bool users = data.value(QStringLiteral("users")).toBool();
    if (users && user.isEmpty()) return Error{QStringLiteral("The %1 opens for users: give a user name.").arg(what)};

    const Result<StrongKey> key =
        deriveStrongKey(password, users ? user : QByteArray(), *salt, iterations,
                        data.value(QStringLiteral("passCase")).toBool(),
                        data.value(QStringLiteral("userCase")).toBool());
    if (!key) return key.error();
    const QByteArray id = base64(key->id);
    for (const QJsonValue entry : keys.toArray()) {
        const QJsonObject e = entry.toObject();
        if (e.value(QStringLiteral("id")).toString().toLatin1() != id) continue;
        const std::optional<QByteArray> keyNonce = fromBase64(e.value(QStringLiteral("nonce")), kGcmIvSize);
        const std::optional<QByteArray> wrapped = fromBase64(e.value(QStringLiteral("key")));
        if (!keyNonce || !wrapped) return damaged;
        Result<QByteArray> contentKey = aesGcmDecrypt(key->kek, *keyNonce, *wrapped);
        if (!contentKey || contentKey->size() != kAesKeySize) return damaged;
        return contentKey;
    }
    return Error{users ? QStringLiteral("This user name and password do not open the %1.").arg(what)
                       : QStringLiteral("This password does not open the %1.").arg(what)};
}

// Nonce and content are checked before the derivation only for this format. For any other format
// the unwrap step reports the unknown format before nonce or content is used. The charset goes
// through toLatin1, which undoes jsonString's byte escapes.
Result<StrongPageContent> DecryptStrongPage(const QByteArray& lockedPage, const QByteArray& password,
                                            const QByteArray& user) {
    const qsizetype start = lockedPage.indexOf(kDataElementStart);
    if (start < 0) return Error{QStringLiteral("This is not a page with strong encryption.")};
    const qsizetype jsonStart = start + qsizetype(sizeof kDataElementStart) - 1;
    const qsizetype end = lockedPage.indexOf(kDataElementEnd, jsonStart);
    const Error damaged{QStringLiteral("The page's encrypted data is damaged.")};
    if (end < 0) return damaged;

    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(lockedPage.mid(jsonStart, end - jsonStart), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return damaged;
    const QJsonObject data = document.object();
    const std::optional<QByteArray> nonce = fromBase64(data.value(QStringLiteral("nonce")), kGcmIvSize);
    const std::optional<QByteArray> content = fromBase64(data.value(QStringLiteral("content")));
    // Checked before the costly derivation; an unknown format is named by
    // the unwrapping itself.
    if (data.value(QStringLiteral("format")).toString() == QLatin1String(kStrongFormatName) && (!nonce || !content)) {
        return damaged;
    }
    const Result<QByteArray> contentKey =
        UnwrapStrongContentKey(data, kStrongFormatName, password, user, QStringLiteral("page"));
    if (!contentKey) return contentKey.error();
    Result<QByteArray> bytes = aesGcmDecrypt(*contentKey, *nonce, *content);
    if (!bytes) return damaged;
    return StrongPageContent{std::move(bytes).value(), data.value(QStringLiteral("charset")).toString().toLatin1()};
}

}  // namespace selvane

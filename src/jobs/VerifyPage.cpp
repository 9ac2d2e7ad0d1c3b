#include "jobs/VerifyPage.h"

#include "base/FileIo.h"
#include "engine/ContentCipher.h"
#include "engine/EncryptHtml.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/SiteFile.h"
#include "engine/StrongPage.h"
#include "jobs/LockJob.h"
#include "jobs/ProtectedFileOpening.h"
#include "server/PasswordHash.h"
#include "server/StrongPhpGuard.h"
#include "server/Umd5.h"

#include <QRegularExpression>

#include <new>
#include <optional>

namespace selvane {

namespace {

// Every locked content ends with the restriction script block; its opening
// tag is how a decrypted content is told from noise.
constexpr char kContentBlockStart[] = "<script language=\"javascript\"> ";

// The text between `start` and the first `end` behind it.
std::optional<QByteArray> between(const QByteArray& text, const QByteArray& start,
                                  const QByteArray& end) {
    const qsizetype from = text.indexOf(start);
    if (from < 0) return std::nullopt;
    const qsizetype to = text.indexOf(end, from + start.size());
    if (to < 0) return std::nullopt;
    return text.mid(from + start.size(), to - from - start.size());
}

// The elements of the chunk array, in either of the forms pages carry it.
std::optional<QList<QByteArray>> chunkElements(const QByteArray& page) {
    std::optional<QByteArray> list = between(page, "var NNNII=new Array(", ");");
    if (!list) list = between(page, "var NNNII=[", "];");
    if (!list) return std::nullopt;
    QList<QByteArray> elements;
    for (const QByteArray& element : list->split(',')) {
        const QByteArray trimmed = element.trimmed();
        if (trimmed.size() < 2) continue;
        elements.append(trimmed.mid(1, trimmed.size() - 2));
    }
    return elements;
}

VerifyOutcome fault(VerifyFault kind, const QString& reason) {
    return VerifyOutcome{kind, reason};
}

const QString kWrongPassword = QStringLiteral("the password does not open it");
const QString kNeedsUser = QStringLiteral("it is a page of a user list: name the user with --user");

// The digests in one list line of a guard, in order.
QList<QByteArray> digestsOnLine(const QByteArray& page, const QByteArray& lineStart) {
    QList<QByteArray> digests;
    const qsizetype from = page.indexOf(lineStart);
    if (from < 0) return digests;
    // The line start may itself begin with the line break before it.
    const qsizetype end = page.indexOf('\n', from + 1);
    const QByteArray line = page.mid(from, end < 0 ? -1 : end - from);
    static const QRegularExpression digest(QStringLiteral("\"([0-9a-f]{32})\""));
    QRegularExpressionMatchIterator it = digest.globalMatch(QString::fromLatin1(line));
    while (it.hasNext()) digests.append(it.next().captured(1).toLatin1());
    return digests;
}

// The value of a true/false setting of a guard ("define('NAME',true);" in PHP,
// "NAME=True" in VBScript).
bool guardFlag(const QByteArray& page, const char* name) {
    const QByteArray lower = page.toLower();
    const QByteArray key = QByteArray(name).toLower();
    for (const QByteArray& form : {QByteArray("define('" + key + "',"), QByteArray("\n" + key + "=")}) {
        const qsizetype at = lower.indexOf(form);
        if (at >= 0) return lower.mid(at + form.size(), 4) == "true";
    }
    return true;
}

// A setting of the strong PHP guard's settings array: "'name' => value".
std::optional<QByteArray> strongGuardValue(const QByteArray& page, const QByteArray& name) {
    const QByteArray start = "'" + name + "' => ";
    const qsizetype from = page.indexOf(start);
    if (from < 0) return std::nullopt;
    const qsizetype end = page.indexOf('\n', from);
    QByteArray value = page.mid(from + start.size(), end < 0 ? -1 : end - from - start.size()).trimmed();
    if (value.endsWith(',')) value.chop(1);
    return value;
}

// The single-quoted strings of a guard setting, in order.
QList<QByteArray> quotedStrings(const QByteArray& text) {
    QList<QByteArray> strings;
    static const QRegularExpression quoted(QStringLiteral("'([^'\\\\]*)'"));
    QRegularExpressionMatchIterator it = quoted.globalMatch(QString::fromLatin1(text));
    while (it.hasNext()) strings.append(it.next().captured(1).toLatin1());
    return strings;
}

// The strong PHP guard keeps password hashes (bcrypt or Argon2id) and, for a
// user list, per user an HMAC of the name under the page's secret.
VerifyOutcome openStrongServerPage(const QByteArray& pageBytes, const QByteArray& password,
                                   const QByteArray& user) {
    const std::optional<QByteArray> single = strongGuardValue(pageBytes, "single");
    const std::optional<QByteArray> passwords = strongGuardValue(pageBytes, "passwords");
    const std::optional<QByteArray> users = strongGuardValue(pageBytes, "users");
    const std::optional<QByteArray> secret = strongGuardValue(pageBytes, "secret");
    if (!single || !passwords || !users || !secret) {
        return fault(VerifyFault::Unsupported, QStringLiteral("its protection cannot be checked here"));
    }
    if (password.isEmpty()) return fault(VerifyFault::WrongPassword, kWrongPassword);
    // The guard folds what its login posts, as the browser does.
    const QByteArray pass = strongGuardValue(pageBytes, "foldPass") == "true" ? LowerCasePassword(password) : password;
    if (*single == "true") {
        for (const QByteArray& hash : quotedStrings(*passwords)) {
            if (PasswordMatchesHash(pass, hash)) return {};
        }
        return fault(VerifyFault::WrongPassword, kWrongPassword);
    }
    if (user.isEmpty()) {
        return fault(VerifyFault::NeedsUser, kNeedsUser);
    }
    const QList<QByteArray> secretText = quotedStrings(*secret);
    if (secretText.size() != 1) {
        return fault(VerifyFault::Unsupported, QStringLiteral("its protection cannot be checked here"));
    }
    const QByteArray name = strongGuardValue(pageBytes, "foldUser") == "true" ? LowerCasePassword(user) : user;
    const Result<QByteArray> key = UserKey(name, secretText.first());
    if (!key) return fault(VerifyFault::Unsupported, key.errorMessage());
    const QList<QByteArray> entries = quotedStrings(*users);
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i] == *key) {
            return PasswordMatchesHash(pass, entries[i + 1]) ? VerifyOutcome{}
                                                             : fault(VerifyFault::WrongPassword, kWrongPassword);
        }
    }
    return fault(VerifyFault::WrongPassword, kWrongPassword);
}

}  // namespace

VerifyOutcome OpenHtmlPage(const QByteArray& pageBytes, const QByteArray& password,
                           const QByteArray& user) {
    if (IsStrongPage(pageBytes)) {
        if (user.isEmpty() && StrongPageOpensForUsers(pageBytes)) return fault(VerifyFault::NeedsUser, kNeedsUser);
        if (password.isEmpty()) return fault(VerifyFault::WrongPassword, kWrongPassword);
        const Result<StrongPageContent> opened = DecryptStrongPage(pageBytes, password, user);
        if (opened) return {};
        // The reader names what failed itself: a user page without a user
        // name, a wrong password, a damaged page.
        return fault(VerifyFault::WrongPassword, opened.errorMessage());
    }
    const std::optional<QByteArray> checkText = between(pageBytes, "var MMMCC='", "'");
    const std::optional<QList<QByteArray>> chunks = chunkElements(pageBytes);
    if (!checkText || !chunks) {
        if (IsLockedBefore(pageBytes.trimmed())) {
            return fault(VerifyFault::Unsupported, QStringLiteral("its protection cannot be checked here"));
        }
        return fault(VerifyFault::NotLocked, QStringLiteral("it is not a locked page"));
    }
    const bool userList = pageBytes.contains("function HHHHH(msg100,");
    if (userList && user.isEmpty()) {
        return fault(VerifyFault::NeedsUser, kNeedsUser);
    }

    // The password and the name as the login script sees them typed: case
    // folded as text first where the page folds it, then in their HTML form.
    if (password.isEmpty()) return fault(VerifyFault::WrongPassword, kWrongPassword);
    QByteArray key = HtmlPasswordForm(pageBytes.contains("DDDDD=DDDDD.toLowerCase();") ? LowerCasePassword(password)
                                                                                       : password);

    // A user list, or extra passwords: the typed password finds its entry,
    // which holds the password the content is locked under.
    if (const std::optional<QByteArray> entries = between(pageBytes, "var UMP333 = '", "'")) {
        const QByteArray name =
            HtmlPasswordForm(pageBytes.contains("msg100=msg100.toLowerCase();") ? LowerCasePassword(user) : user);
        const QByteArray lookup = userList ? name + key : QByteArray(kPasswordSalt) + key;
        const QByteArray lookupCode = QByteArray("R" + MakePasswordCode(lookup));
        const qsizetype entry = entries->indexOf(lookupCode);
        if (entry < 0) return fault(VerifyFault::WrongPassword, kWrongPassword);
        const qsizetype sealedStart = entry + lookupCode.size();
        const qsizetype confirm = entries->indexOf(QByteArray("D" + MakePasswordCode(key)), sealedStart);
        if (confirm < 0) return fault(VerifyFault::WrongPassword, kWrongPassword);
        const Result<QByteArray> unsealed =
            CipherBytes(lookup, DecodeBytes(entries->mid(sealedStart, confirm - sealedStart)));
        if (!unsealed || unsealed->isEmpty()) return fault(VerifyFault::WrongPassword, kWrongPassword);
        key = *unsealed;
    }

    const QByteArray contentKey = MakePasswordCode(key);
    bool validCheck = false;
    if (CheckValue(contentKey) != checkText->toInt(&validCheck, 16) || !validCheck) {
        return fault(VerifyFault::WrongPassword, kWrongPassword);
    }

    const bool faster = pageBytes.contains("EEEII+=XDDDD(kkk, NNNII[i]);");
    const char mask = static_cast<char>(CheckValue(contentKey));
    QByteArray content;
    for (const QByteArray& element : *chunks) {
        QByteArray bytes = DecodeBytes(element);
        if (faster) {
            for (char& c : bytes) c = static_cast<char>(c ^ mask);
            content += bytes;
            continue;
        }
        const Result<QByteArray> chunk = CipherBytes(contentKey, bytes);
        if (!chunk) return fault(VerifyFault::WrongPassword, kWrongPassword);
        content += *chunk;
    }
    if (!content.contains(kContentBlockStart)) return fault(VerifyFault::WrongPassword, kWrongPassword);
    return {};
}

VerifyOutcome OpenServerPage(const QByteArray& pageBytes, const QByteArray& password,
                             const QByteArray& user) {
    const bool php = pageBytes.contains("define('QORV_IS_PROTECTED'");
    const bool asp = pageBytes.contains("\nPASSINFO=Array(");
    if (!php && !asp) {
        return fault(VerifyFault::NotLocked, QStringLiteral("it is not a locked page"));
    }
    if (php && pageBytes.contains("'algorithm' => '")) return openStrongServerPage(pageBytes, password, user);
    const QByteArray passLine = php ? "$PASSINFO = array(" : "\nPASSINFO=Array(";
    const QByteArray userLine = php ? "$USERPASSINFO = array(" : "\nUSERPASSINFO=Array(";
    const QList<QByteArray> passwords = digestsOnLine(pageBytes, passLine);
    const QList<QByteArray> users = digestsOnLine(pageBytes, userLine);
    if (passwords.isEmpty() && users.isEmpty()) {
        return fault(VerifyFault::Unsupported, QStringLiteral("its protection cannot be checked here"));
    }
    if (password.isEmpty()) return fault(VerifyFault::WrongPassword, kWrongPassword);
    // The guards hash what their login posts: UTF-8 for PHP, ISO-8859-1 for ASP.
    const auto typed = [php](const QByteArray& text) -> std::optional<QByteArray> {
        if (php) return PhpPasswordForm(text);
        const Result<QByteArray> form = AspPasswordForm(text);
        if (!form) return std::nullopt;
        return *form;
    };
    const std::optional<QByteArray> typedPassword = typed(password);
    if (!typedPassword) return fault(VerifyFault::WrongPassword, kWrongPassword);
    const QByteArray pass = guardFlag(pageBytes, "PASS_SENSITIVE") ? *typedPassword : LowerCasePassword(*typedPassword);
    if (!passwords.isEmpty()) {
        return passwords.contains(CalcMD5(pass)) ? VerifyOutcome{}
                                                 : fault(VerifyFault::WrongPassword, kWrongPassword);
    }
    if (user.isEmpty()) {
        return fault(VerifyFault::NeedsUser, kNeedsUser);
    }
    const std::optional<QByteArray> typedUser = typed(user);
    if (!typedUser) return fault(VerifyFault::WrongPassword, kWrongPassword);
    const QByteArray name = guardFlag(pageBytes, "USER_SENSITIVE") ? *typedUser : LowerCasePassword(*typedUser);
    const QByteArray nameDigest = CalcMD5(name);
    const QByteArray passDigest = CalcMD5(pass);
    for (qsizetype i = 0; i + 1 < users.size(); i += 2) {
        if (users[i] == nameDigest && users[i + 1] == passDigest) return {};
    }
    return fault(VerifyFault::WrongPassword, kWrongPassword);
}

namespace {

VerifyOutcome verifyFile(const QString& path, const QByteArray& password, const QByteArray& user) {
    // Only a regular file is opened: a pipe or device named as a page would
    // keep the check waiting for ever.
    const Result<FileSnapshot> page = readFileSnapshot(path);
    if (!page) return fault(VerifyFault::Unreadable, page.errorMessage());
    // A protected site file says so in its first bytes, whatever its name.
    if (IsProtectedSiteFile(page->bytes)) {
        const OpenedProtectedFile opened = OpenProtectedSiteFileAt(path, page->bytes, password, user);
        if (opened.fault == ProtectedFileFault::NeedsUser) return fault(VerifyFault::NeedsUser, opened.reason);
        if (opened.fault != ProtectedFileFault::None) return fault(VerifyFault::WrongPassword, opened.reason);
        return {};
    }
    return protectorFor(path) == PageProtector::Html ? OpenHtmlPage(page->bytes, password, user)
                                                     : OpenServerPage(page->bytes, password, user);
}

}  // namespace

VerifyOutcome VerifyLockedPage(const QString& path, const QByteArray& password, const QByteArray& user) {
    // A file too large for the memory left is a failed check with its
    // reason, never the end of the program.
    try {
        return verifyFile(path, password, user);
    } catch (const std::bad_alloc&) {
        return fault(VerifyFault::Unreadable, QStringLiteral("there is not enough memory to check it"));
    }
}

}  // namespace selvane

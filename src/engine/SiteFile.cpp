#include "engine/SiteFile.h"

#include "engine/PageScriptFiles.h"
#include "engine/StrongCrypto.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <utility>

namespace selvane {

namespace {

QByteArray formatLine() {
    return QByteArray(kSiteFileFormatName) + '\n';
}

// The header object and where the encrypted bytes start; nullopt when the
// bytes are no protected file or the header is damaged.
struct SiteFileParts {
    QJsonObject header;
    qsizetype contentStart = 0;
};

Result<SiteFileParts> splitSiteFile(const QByteArray& file) {
    if (!IsProtectedSiteFile(file)) return Error{QStringLiteral("This is not a protected site file.")};
    const qsizetype headerStart = formatLine().size();
    const qsizetype headerEnd = file.indexOf('\n', headerStart);
    const Error damaged{QStringLiteral("The file's encrypted data is damaged.")};
    if (headerEnd < 0) return damaged;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.mid(headerStart, headerEnd - headerStart), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return damaged;
    return SiteFileParts{document.object(), headerEnd + 1};
}

Result<QByteArray> decryptContent(const SiteFileParts& parts, const QByteArray& file, const QByteArray& contentKey) {
    const std::optional<QByteArray> nonce = StrongBase64Member(parts.header, "nonce", kGcmIvSize);
    if (!nonce) return Error{QStringLiteral("The file's encrypted data is damaged.")};
    Result<QByteArray> bytes = aesGcmDecrypt(contentKey, *nonce, file.mid(parts.contentStart));
    if (!bytes) return Error{QStringLiteral("The file's encrypted data is damaged.")};
    return bytes;
}

}  // namespace

QByteArray SiteWorkerScript() {
    return pagescript::site_worker_js();
}

Result<QByteArray> BuildProtectedSiteFile(const StrongKeyring& keyring, const QByteArray& bytes,
                                          const QByteArray& contentType) {
    if (keyring.keys.isEmpty()) return Error{QStringLiteral("No password or user opens the file.")};
    Result<QByteArray> contentKey = secureRandomBytes(kAesKeySize);
    if (!contentKey) return contentKey.error();
    Result<QByteArray> nonce = secureRandomBytes(kGcmIvSize);
    if (!nonce) return nonce.error();
    Result<QByteArray> content = aesGcmEncrypt(*contentKey, *nonce, bytes);
    if (!content) return content.error();
    Result<QByteArray> keys = StrongKeyEntries(keyring, *contentKey);
    if (!keys) return keys.error();

    QByteArray out;
    out.reserve(content->size() + keys->size() + 512);
    out += formatLine();
    out += '{';
    out += StrongHeaderMembers(keyring, kSiteFileFormatName);
    out += ",\"type\":" + StrongJsonString(contentType);
    out += ",\"keys\":[" + *keys + ']';
    out += ",\"nonce\":\"" + nonce->toBase64() + "\"}\n";
    out += *content;
    return out;
}

bool IsProtectedSiteFile(const QByteArray& bytes) {
    return bytes.startsWith(formatLine());
}

bool ProtectedSiteFileOpensForUsers(const QByteArray& file) {
    const Result<SiteFileParts> parts = splitSiteFile(file);
    return parts && parts->header.value(QStringLiteral("users")).toBool();
}

Result<QByteArray> OpenProtectedSiteFile(const QByteArray& file, const QByteArray& password,
                                         const QByteArray& user) {
    const Result<SiteFileParts> parts = splitSiteFile(file);
    if (!parts) return parts.error();
    const Result<QByteArray> contentKey =
        UnwrapStrongContentKey(parts->header, kSiteFileFormatName, password, user, QStringLiteral("file"));
    if (!contentKey) return contentKey.error();
    return decryptContent(*parts, file, *contentKey);
}

bool ProtectedSiteFileHolds(const QByteArray& file, const StrongKeyring& keyring, const QByteArray& bytes) {
    const Result<SiteFileParts> parts = splitSiteFile(file);
    if (!parts || parts->contentStart > file.size()) return false;
    // The file must open for exactly the keyring's keys, under its settings.
    if (!StrongHeaderMatches(parts->header, keyring, kSiteFileFormatName)) return false;
    const std::optional<QByteArray> contentKey = UnwrapWithKeyring(parts->header, keyring);
    if (!contentKey) return false;
    const Result<QByteArray> opened = decryptContent(*parts, file, *contentKey);
    return opened && *opened == bytes;
}

QByteArray SiteFileContentType(const QString& fileName) {
    static const QList<std::pair<const char*, const char*>> kTypes = {
        {"png", "image/png"},           {"jpg", "image/jpeg"},          {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},           {"webp", "image/webp"},         {"avif", "image/avif"},
        {"svg", "image/svg+xml"},       {"ico", "image/x-icon"},        {"bmp", "image/bmp"},
        {"css", "text/css"},            {"js", "text/javascript"},      {"mjs", "text/javascript"},
        {"json", "application/json"},   {"xml", "application/xml"},     {"txt", "text/plain"},
        {"csv", "text/csv"},            {"htm", "text/html"},           {"html", "text/html"},
        {"pdf", "application/pdf"},     {"zip", "application/zip"},     {"woff", "font/woff"},
        {"woff2", "font/woff2"},        {"ttf", "font/ttf"},            {"otf", "font/otf"},
        {"mp3", "audio/mpeg"},          {"ogg", "audio/ogg"},           {"wav", "audio/wav"},
        {"mp4", "video/mp4"},           {"webm", "video/webm"},         {"wasm", "application/wasm"},
        {"md", "text/markdown"},        {"doc", "application/msword"},  {"rtf", "application/rtf"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    };
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const auto& [extension, type] : kTypes) {
        if (suffix == QLatin1String(extension)) return type;
    }
    return "application/octet-stream";
}

bool IsServerReadFile(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName().toLower();
    if (name == u".htaccess" || name == u".htpasswd" || name == u".user.ini" || name == u"web.config") return true;
    static const QRegularExpression serverScript(
        QStringLiteral("\\.(php[0-9]?|phtml|phps|asp|aspx|asa|ashx|asmx|cgi|pl|py|rb|jsp|shtml?|inc)$"));
    return serverScript.match(name).hasMatch();
}

bool MatchesPublicPattern(const QString& relativePath, const QStringList& patterns) {
    const QString name = QFileInfo(relativePath).fileName();
    for (const QString& pattern : patterns) {
        const bool whole = pattern.contains(u'/');
        QString wanted = pattern;
        if (wanted.startsWith(u'/')) wanted.remove(0, 1);
        const QRegularExpression anchored = QRegularExpression::fromWildcard(wanted, Qt::CaseInsensitive);
        if (anchored.match(whole ? relativePath : name).hasMatch()) return true;
    }
    return false;
}

}  // namespace selvane

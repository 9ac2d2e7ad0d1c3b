#include "engine/SiteFile.h"

#include "engine/PageScriptFiles.h"
#include "engine/StrongCrypto.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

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

QByteArray SiteWorkerScript(const QString& loginPage) {
    QByteArray script = pagescript::site_worker_js();
    if (loginPage.isEmpty()) return script;
    // The address as a URL path of percent-encoded segments, written as a
    // JSON string: no name of a page can end the string or the script.
    QByteArrayList segments;
    for (const QString& segment : loginPage.split(u'/')) segments += QUrl::toPercentEncoding(segment);
    const QByteArray place = "var LOGIN_PAGE = '';";
    const qsizetype at = script.indexOf(place);
    if (at < 0) return script;
    const QByteArray line = "var LOGIN_PAGE = " + StrongJsonString(segments.join('/')) + ';';
    return script.replace(at, place.size(), line);
}

QString SiteLoginPage(const QStringList& pages) {
    QString best;
    int bestRank = 0;
    for (const QString& page : pages) {
        const QString lower = page.toLower();
        if (!lower.endsWith(u".html") && !lower.endsWith(u".htm")) continue;
        // The root's index first, then pages by their depth, then by name.
        const bool index = lower == u"index.html" || lower == u"index.htm";
        const int rank = index ? 0 : 1 + int(page.count(u'/'));
        if (best.isEmpty() || rank < bestRank || (rank == bestRank && page < best)) {
            best = page;
            bestRank = rank;
        }
    }
    return best;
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
        {"xhtml", "application/xhtml+xml"}, {"xht", "application/xhtml+xml"}, {"vtt", "text/vtt"},
        {"srt", "application/x-subrip"}, {"m4v", "video/x-m4v"},       {"m4a", "audio/mp4"},
        {"mov", "video/quicktime"},     {"ogv", "video/ogg"},           {"oga", "audio/ogg"},
        {"opus", "audio/ogg"},          {"flac", "audio/flac"},         {"aac", "audio/aac"},
        {"webmanifest", "application/manifest+json"},                   {"atom", "application/atom+xml"},
        {"rss", "application/rss+xml"}, {"ics", "text/calendar"},       {"jxl", "image/jxl"},
        {"apng", "image/apng"},         {"tif", "image/tiff"},          {"tiff", "image/tiff"},
        {"map", "application/json"},    {"geojson", "application/geo+json"}, {"yaml", "text/yaml"},
        {"yml", "text/yaml"},           {"epub", "application/epub+zip"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
        {"xls", "application/vnd.ms-excel"}, {"ppt", "application/vnd.ms-powerpoint"},
        {"eot", "application/vnd.ms-fontobject"},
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

bool IsHostingFile(const QString& relativePath) {
    if (relativePath.startsWith(QLatin1String(".well-known/"), Qt::CaseInsensitive)) return true;
    for (const char* name : {"CNAME", "_headers", "_redirects"}) {
        if (relativePath.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool RegistersServiceWorker(const QByteArray& bytes) {
    static const QRegularExpression registration(QStringLiteral("serviceWorker\\s*\\.\\s*register\\s*\\("));
    qsizetype at = bytes.indexOf("serviceWorker");
    while (at >= 0) {
        // Only the few bytes after each mention are read as text.
        if (registration.match(QString::fromLatin1(bytes.mid(at, 64))).hasMatch()) return true;
        at = bytes.indexOf("serviceWorker", at + 1);
    }
    return false;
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

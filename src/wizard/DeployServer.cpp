#include "wizard/DeployServer.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace selvane {

namespace {

bool isInside(const QString& path, const QString& folder) {
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + QLatin1Char('/'));
}

QHttpServerResponse refusal(QHttpServerResponse::StatusCode status) {
    return QHttpServerResponse(QByteArrayLiteral("text/plain"), QByteArrayLiteral("Not served\n"), status);
}

}  // namespace

DeployServer::DeployServer(QObject* parent) : QObject(parent) {}

DeployServer::~DeployServer() = default;

QUrl DeployServer::urlFor(const QString& folder, const QString& file) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(file).canonicalFilePath();
    if (root.isEmpty() || target.isEmpty() || !isInside(target, root)) return {};
    if (!m_server) {
        auto server = std::make_unique<QHttpServer>();
        // Every path comes to one handler, which decides what may be read.
        server->route(QStringLiteral("/<arg>"),
                      [this](const QUrl&, const QHttpServerRequest& request) { return respond(request); });
        const quint16 port = server->listen(QHostAddress::LocalHost, 0);
        if (port == 0) return {};
        m_server = std::move(server);
        m_port = port;
    }
    m_root = root;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    url.setPath(QLatin1Char('/') + QDir(root).relativeFilePath(target));
    return url;
}

QHttpServerResponse DeployServer::respond(const QHttpServerRequest& request) const {
    if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head) {
        return refusal(QHttpServerResponse::StatusCode::MethodNotAllowed);
    }
    const QString path = request.url().path(QUrl::FullyDecoded);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // A step up or a name the file system would read otherwise is no
        // file of the folder.
        if (part == u".." || part == u"." || part.contains(u'\\') || part.contains(QChar(0))) {
            return refusal(QHttpServerResponse::StatusCode::Forbidden);
        }
    }
    QString file = m_root + QLatin1Char('/') + parts.join(u'/');
    if (QFileInfo(file).isDir()) file += QStringLiteral("/index.html");
    // Every link resolved, the file must still lie in the folder.
    const QString resolved = QFileInfo(file).canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return refusal(QHttpServerResponse::StatusCode::NotFound);
    if (!isInside(resolved, m_root)) return refusal(QHttpServerResponse::StatusCode::Forbidden);
    QHttpServerResponse response = QHttpServerResponse::fromFile(resolved);
    // Test shows the pages as they are after the latest lock, never an
    // earlier copy.
    response.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    return response;
}

}  // namespace selvane

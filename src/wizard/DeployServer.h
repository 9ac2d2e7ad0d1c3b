#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

namespace selvane {

// Serves the folder a job locked into, on 127.0.0.1 only, so that Test opens
// its pages over http as visitors get them: the site's service worker runs
// there, which it never does for a file opened from the disk. Only files
// inside the folder are served (no "..", no link leading out of it); the
// server stops with its owner.
class DeployServer : public QObject {
    Q_OBJECT

public:
    explicit DeployServer(QObject* parent = nullptr);
    ~DeployServer() override;

    // The address of a file of the folder, serving that folder from now on;
    // empty when the file lies outside it or no port could be had.
    QUrl urlFor(const QString& folder, const QString& file);
    quint16 port() const { return m_port; }

private:
    QHttpServerResponse respond(const QHttpServerRequest& request) const;

    std::unique_ptr<QHttpServer> m_server;
    QString m_root;  // the served folder, every link resolved
    quint16 m_port = 0;
};

}  // namespace selvane

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace selvane::testing {

// A temporary folder for one test, removed with it.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to a file below the folder, creating sub-folders; returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    static QByteArray read(const QString& path);

private:
    QTemporaryDir m_dir;
};

}  // namespace selvane::testing

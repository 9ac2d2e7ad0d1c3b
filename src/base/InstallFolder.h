#pragma once

#include <QString>

namespace selvane {

// The folder that holds the running executable and the files shipped beside it
// (config.ini, default.ini, template.ini, the template folders). Tests point it
// at a folder of their own.
class InstallFolder {
public:
    // The directory of the running executable, without a trailing separator.
    static InstallFolder ofApplication();
    explicit InstallFolder(QString path);

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

    QString configIni() const { return filePath(QStringLiteral("config.ini")); }
    QString defaultIni() const { return filePath(QStringLiteral("default.ini")); }
    QString templateIni() const { return filePath(QStringLiteral("template.ini")); }

private:
    QString m_path;
};

}  // namespace selvane

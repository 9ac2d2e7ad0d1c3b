#pragma once

#include <QString>

namespace selvane {

// The folder of the files shipped with the program (config.ini, default.ini,
// template.ini, the template folders, help, the sample site). Tests point it at
// a folder of their own.
class InstallFolder {
public:
    // The shared files of the running executable: "../share/selvane" beside its
    // folder when that holds them (an installed program), else the executable's
    // own folder (the build tree and a portable copy).
    static InstallFolder ofApplication();
    // The same lookup from a given executable folder.
    static InstallFolder forExecutableFolder(const QString& executableFolder);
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

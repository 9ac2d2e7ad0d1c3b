#pragma once

#include "base/InstallFolder.h"
#include "base/Result.h"

#include <QString>

namespace selvane {

// The user's own settings folder (the application's folder under the user's
// configuration folder): default.ini, template.ini and the recent projects
// live there, so that they are kept wherever the program is installed, a
// read-only place included. Where the user has no copy of a file yet, the
// installation's copy is read as the starting state; writes go to the user's.
class UserConfig {
public:
    // The user's folder for this application (QStandardPaths::AppConfigLocation).
    static UserConfig ofUser();
    explicit UserConfig(QString path);

    const QString& path() const { return m_path; }
    QString defaultIni() const { return filePath(QStringLiteral("default.ini")); }
    QString templateIni() const { return filePath(QStringLiteral("template.ini")); }
    QString recentProjects() const { return filePath(QStringLiteral("recent.ini")); }
    // The keys of sites locked in strong mode without a settings file.
    QString sitesIni() const { return filePath(QStringLiteral("sites.ini")); }

    // The file to read: the user's own when it exists, else the installation's
    // copy; empty when neither exists.
    static QString readable(const QString& userFile, const QString& installFile);
    // The options read at start-up: the installation's fixed config.ini, else
    // default.ini as readable() finds it; empty when there is none.
    QString startupOptions(const InstallFolder& installFolder) const;

    // Creates the folder when it is missing, so that files can be written there.
    Result<void> prepare() const;

private:
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

    QString m_path;
};

}  // namespace selvane

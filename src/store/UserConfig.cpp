/*
 * Locates the user's settings files under the application's configuration folder and chooses which
 * copy to read at start-up. readable and startupOptions test existing files in a fixed order of
 * preference; prepare must succeed before files are written into the folder.
 */
#include "store/UserConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace selvane {

UserConfig UserConfig::ofUser() {
    return UserConfig(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

// Cleaning once here lets filePath join names with a single slash.
UserConfig::UserConfig(QString path) : m_path(QDir::cleanPath(std::move(path))) {}

QString UserConfig::readable(const QString& userFile, const QString& installFile) {
    if (QFileInfo::exists(userFile)) return userFile;
    if (QFileInfo::exists(installFile)) return installFile;
    return {};
}

QString UserConfig::startupOptions(const InstallFolder& installFolder) const {
    // An installation's config.ini wins over any default.ini, the user's included.
    if (QFileInfo::exists(installFolder.configIni())) return installFolder.configIni();
    return readable(defaultIni(), installFolder.defaultIni());
}

Result<void> UserConfig::prepare() const {
    // An empty path counts as failure; mkpath also succeeds when the folder already exists.
    if (m_path.isEmpty() || !QDir().mkpath(m_path)) {
        return Error{QStringLiteral("Unable to create the settings folder ") +
                     QDir::toNativeSeparators(m_path)};
    }
    return {};
}

}  // namespace selvane

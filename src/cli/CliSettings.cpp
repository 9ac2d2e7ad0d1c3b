/*
 * Picks the one file a job takes its settings from and loads it: the options, and for a project
 * also its users, page list and lock target. settingsFile goes down the sources in order of
 * preference; loadCliSettings then reads, parses, optionally checks and converts that file.
 */
#include "cli/CliSettings.h"

#include "base/TextFile.h"
#include "store/IniFile.h"
#include "store/OptionsCheck.h"
#include "store/ProjectFile.h"

#include <QFileInfo>

namespace selvane::cli {

namespace {

QString settingsFile(const SettingsSources& sources, const InstallFolder& installFolder) {
    // A named project or options file is returned without checking it exists, so a missing one
    // reaches the "Config File Not Found" error below.
    if (!sources.project.isEmpty()) return sources.project;
    if (!sources.options.isEmpty()) return sources.options;
    if (QFileInfo::exists(installFolder.configIni())) return installFolder.configIni();
    // Example: no project, no options file, no config.ini, and an existing user default.ini: that
    // file is used before the installation's default.ini.
    if (!sources.userDefaults.isEmpty() && QFileInfo::exists(sources.userDefaults)) return sources.userDefaults;
    if (QFileInfo::exists(installFolder.defaultIni())) return installFolder.defaultIni();
    return {};
}

}  // namespace

Result<CliSettings> loadCliSettings(const SettingsSources& sources, const InstallFolder& installFolder,
                                    TemplateCounts counts, bool checkValues) {
    CliSettings loaded;
    const QString path = settingsFile(sources, installFolder);
    if (path.isEmpty()) {
        // With no file at all the built-in options are used, except that the single password is
        // emptied.
        loaded.options.lock.SinglePassword.clear();
        return loaded;
    }
    if (!QFileInfo(path).isFile()) return Error{QStringLiteral("Config File Not Found: ") + path};
    const Result<QByteArray> text = readTextFile(path);
    if (!text) return text.error();
    const IniFile ini = IniFile::parse(*text);
    if (checkValues) {
        if (const Result<void> usable = CheckOptionsSection(ini, path); !usable) return usable.error();
    }

    readOptions(ini, loaded.options, counts);
    // Emptied unless the file has the key, so only a password the file names is used.
    if (!ini.hasKey(kOptionsSection, "SinglePassword")) loaded.options.lock.SinglePassword.clear();
    if (!sources.project.isEmpty()) {
        // Relative page paths are resolved against the project file's folder.
        ProjectLists lists = readProjectLists(ini, QFileInfo(path).absolutePath());
        loaded.users = std::move(lists.users);
        loaded.projectFiles = std::move(lists.files);
        loaded.target = readLockTarget(ini);
    }
    return loaded;
}

}  // namespace selvane::cli

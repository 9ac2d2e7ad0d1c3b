#pragma once

#include "base/InstallFolder.h"
#include "base/Result.h"
#include "lists/TUserList.h"
#include "store/OptionSettings.h"
#include "store/OptionsStore.h"
#include "store/ProjectFile.h"

#include <QString>
#include <QStringList>

namespace selvane::cli {

// What a job of the command line takes from the settings: the options, and
// from a project also its users and its pages.
struct CliSettings {
    OptionSettings options;
    UserChainList users;
    QStringList projectFiles;
    // A project's choice of where the Lock button puts the locked pages.
    LockTarget target;
};

// Which file the settings come from: the project, else the options file, else
// config.ini of the installation, else the user's default.ini, else the
// installation's; none of these means the built-in options.
struct SettingsSources {
    QString project;
    QString options;
    // The user's default.ini, read before the installation's when it exists.
    QString userDefaults;
};

// Reads the settings for a job. A file that is named but missing gives "Config
// File Not Found: <path>"; a file that is not 8-bit text, has no [SELVANE]
// section or holds values that cannot be used (CheckOptionsSection, when
// checkValues is set) is refused with a message that names it. The single
// password is taken only from a file that names one: the built-in initial
// password is never used by the command line. A project's relative page paths
// are taken from the project's folder.
Result<CliSettings> loadCliSettings(const SettingsSources& sources, const InstallFolder& installFolder,
                                    TemplateCounts counts, bool checkValues);

}  // namespace selvane::cli

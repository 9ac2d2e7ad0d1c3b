#pragma once

#include "base/InstallFolder.h"
#include "base/Result.h"
#include "store/IniFile.h"
#include "store/OptionSettings.h"

#include <QList>
#include <QString>
#include <utility>

namespace selvane {

class UserInteraction;

inline constexpr char kOptionsSection[] = "SELVANE";

// Writes every option key, in the order the files keep them, into [SELVANE].
void writeOptions(IniFile& ini, const OptionSettings& options);

// Reads the options of [SELVANE]; a missing or unreadable key takes its default,
// and CookieDays and ErrorAttempts are brought into their ranges.
// The template choices are taken only when they name a row of their list
// (a count below 0 means the list is not known and every value is taken).
struct TemplateCounts {
    int single = -1;
    int multi = -1;
};
void readOptions(const IniFile& ini, OptionSettings& options, TemplateCounts counts = {});

// Replaces the file with one that holds the [SELVANE] section alone.
Result<void> saveOptions(const QString& path, const OptionSettings& options);

// The text of an INI file with keys of one section set: a key's line is
// replaced where it stands, a new key goes behind the section's last key (the
// section is added at the end when there is none); comments, blank lines,
// order and line ends stay as they are.
QByteArray SetIniValues(const QByteArray& text, const QByteArray& section,
                        const QList<std::pair<QByteArray, QByteArray>>& values);

// Keeps a site's newly drawn keys (StrongSalt, PhpSiteId, PhpSecret of
// [SELVANE]) in a settings or project file; every other line of the file stays
// as it is read.
Result<void> keepSiteKeys(const QString& path, const LockSettings& settings);

// A site without a settings file keeps its keys in the user's store of sites
// (UserConfig::sitesIni), under its folder. Loading leaves the keys empty when
// the store has none for the folder.
void loadSiteKeys(const QString& storePath, const QString& siteFolder, LockSettings& settings);
Result<void> storeSiteKeys(const QString& storePath, const QString& siteFolder,
                           const LockSettings& settings);

// Loads the options from a file. An empty path means the installation folder's
// config.ini or else its default.ini; when neither exists nothing changes and
// nothing is said. A given path that does not exist is reported as
// "Config File Not Found: <path>" and changes nothing. Returns whether options
// were loaded.
bool loadOptions(const QString& path, OptionSettings& options, const InstallFolder& installFolder,
                 UserInteraction& ui, TemplateCounts counts = {});

}  // namespace selvane

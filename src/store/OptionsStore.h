#pragma once

#include "base/InstallFolder.h"
#include "base/Result.h"
#include "store/IniFile.h"
#include "store/OptionSettings.h"

#include <QString>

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

// Keeps a newly drawn strong-mode salt in a settings or project file: the key
// StrongSalt of [SELVANE] is set, every other line of the file stays as it is read.
Result<void> keepStrongSalt(const QString& path, const QByteArray& salt);

// Loads the options from a file. An empty path means the installation folder's
// config.ini or else its default.ini; when neither exists nothing changes and
// nothing is said. A given path that does not exist is reported as
// "Config File Not Found: <path>" and changes nothing. Returns whether options
// were loaded.
bool loadOptions(const QString& path, OptionSettings& options, const InstallFolder& installFolder,
                 UserInteraction& ui, TemplateCounts counts = {});

}  // namespace selvane

#pragma once

#include "base/Result.h"
#include "store/IniFile.h"

#include <QString>

#include <limits>

namespace selvane {

// A whole-number setting and the values it may take.
struct SettingRange {
    const char* key;
    int minimum;
    int maximum;
};

// The whole-number settings of [SELVANE] with their ranges. A login cookie must
// live at least a day: with 0 days it has expired when it is set.
inline constexpr SettingRange kSettingRanges[] = {
    {"ProtectionType", 0, 2},
    {"CookieDays", 1, 10000},
    {"CharsetIndex", 0, 32},
    {"ErrorAttempts", 0, 100},
    {"SingleStyle", -1, std::numeric_limits<int>::max()},
    {"MultiStyle", -1, std::numeric_limits<int>::max()},
    {"RandomUserCount", 1, 4096},
    {"RandomUserLength", 5, 255},
    {"RandomPasswordLength", 5, 255},
    {"RandomUserChars", 0, 2},
    {"RandomUserCase", 0, 2},
    {"RandomPasswordChars", 0, 2},
    {"RandomPasswordCase", 0, 2},
};

// The yes/no settings of [SELVANE].
inline constexpr const char* kBooleanSettings[] = {
    "SingleMode", "MorePasswords", "PassCase",      "UserCase",      "Alert",
    "Redirect",   "DoubleBytes",   "utf8",          "Faster",        "RightClick",
    "TextSelection", "Link",       "Print",         "Offline",       "Xp2Mark",
    "Refer",      "BlankOrRedirectTo", "Onload",    "Refresh",       "StopLoading",
    "CopyHead",   "Yahoo",         "StandaloneLogin", "DisableRememberUser",
    "DisableRememberPass", "RandomUser",
};

// A value of a whole-number setting brought into its range (a setting without
// a range keeps its value).
int clampSetting(const char* key, int value);

// Whether a settings or project file can be taken as it stands by a job that
// runs without asking: it has a [SELVANE] section, every yes/no setting reads
// as one (parseIniBool) and every whole-number setting is a number in its
// range. The error names the file and, one line each, every value refused.
Result<void> CheckOptionsSection(const IniFile& ini, const QString& path);

}  // namespace selvane

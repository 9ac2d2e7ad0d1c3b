/*
 * Checks the [SELVANE] section of a parsed settings file against kBooleanSettings and
 * kSettingRanges, and brings single values into their ranges. CheckOptionsSection collects one
 * message per refused value instead of stopping at the first, so the user sees every problem at
 * once.
 */
#include "store/OptionsCheck.h"

#include "store/OptionsStore.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace selvane {

// Searches the table in a line by key text: clampSetting("ErrorAttempts", 500) gives 100, and a
// key with no range, such as "Encryption", returns its value unchanged.
int clampSetting(const char* key, int value) {
    for (const SettingRange& range : kSettingRanges) {
        if (std::strcmp(range.key, key) == 0) return std::clamp(value, range.minimum, range.maximum);
    }
    return value;
}

Result<void> CheckOptionsSection(const IniFile& ini, const QString& path) {
    if (!ini.hasSection(kOptionsSection)) {
        return Error{QStringLiteral("The file ") + path +
                     QStringLiteral(" holds no [SELVANE] section of settings.")};
    }
    QStringList refused;
    const auto setting = [](const char* key, const QByteArray& value) -> QString {
        return QLatin1String(key) + u'=' + QString::fromLocal8Bit(value);
    };
    for (const char* key : kBooleanSettings) {
        const std::optional<QByteArray> value = ini.value(kOptionsSection, key);
        // A missing key is not an error here; only a value that is present but that parseIniBool
        // cannot read, such as "maybe", is refused.
        if (value && !parseIniBool(*value)) {
            refused.append(setting(key, *value) +
                           QStringLiteral(": a yes/no setting takes 1, 0, true, false, yes or no."));
        }
    }
    for (const SettingRange& range : kSettingRanges) {
        const std::optional<QByteArray> value = ini.value(kOptionsSection, range.key);
        if (!value) continue;
        const std::optional<int> number = parseIniInteger(*value);
        if (!number) {
            refused.append(setting(range.key, *value) + QStringLiteral(": not a whole number."));
        } else if (*number < range.minimum && range.maximum == std::numeric_limits<int>::max()) {
            refused.append(setting(range.key, *value) + QStringLiteral(": below ") +
                           QString::number(range.minimum) + u'.');
        } else if (*number < range.minimum || *number > range.maximum) {
            refused.append(setting(range.key, *value) + QStringLiteral(": outside ") +
                           QString::number(range.minimum) + QStringLiteral(" to ") +
                           QString::number(range.maximum) + u'.');
        }
    }
    // An empty list means every value that is present passed its check, including a section with
    // none of these keys.
    if (refused.isEmpty()) return {};
    return Error{QStringLiteral("The settings in ") + path + QStringLiteral(" cannot be used:\r\n") +
                 refused.join(QStringLiteral("\r\n"))};
}

}  // namespace selvane

#pragma once

#include <QByteArray>

namespace selvane {

// How a series of users is created in one run; kept with the options.
struct AutoCreateSettings {
    QByteArray UserTemplate = "User$";
    bool RandomUser = false;
    int RandomUserCount = 5;
    int RandomUserLength = 6;
    int RandomPasswordLength = 6;
    int RandomUserChars = 0;
    int RandomUserCase = 0;
    int RandomPasswordChars = 0;
    int RandomPasswordCase = 0;

    friend bool operator==(const AutoCreateSettings&, const AutoCreateSettings&) = default;
};

}  // namespace selvane

#pragma once

#include <QLocale>

namespace selvane::testing {

// The locale list tests sort by, whatever the machine's own locale is.
inline QLocale pinnedLocale() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

}  // namespace selvane::testing

#pragma once

#include <QByteArray>
#include <QList>

namespace selvane {

// A further password that opens the pages of single-password mode.
struct ExtraPassword {
    QByteArray Password;
    QByteArray Description;

    friend bool operator==(const ExtraPassword&, const ExtraPassword&) = default;
};

using ExtraPasswordList = QList<ExtraPassword>;

}  // namespace selvane

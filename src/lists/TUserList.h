#pragma once

#include <QByteArray>
#include <QList>

namespace selvane {

// One user of multi-user mode. All texts are bytes in the 8-bit page code page.
struct TUserList {
    QByteArray User;
    QByteArray Password;
    QByteArray Email;
    QByteArray FullName;
    QByteArray Notes;

    friend bool operator==(const TUserList&, const TUserList&) = default;
};

using UserChainList = QList<TUserList>;

}  // namespace selvane

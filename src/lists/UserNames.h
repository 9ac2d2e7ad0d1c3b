#pragma once

#include "lists/TUserList.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvane {

// The form in which two user names are one name: trimmed of blanks and, when
// names ignore letter case, folded as the login pages and guards fold a typed
// name. "bob" and "Bob" are then one user, whose either password would open
// the pages under either spelling.
QByteArray UserNameKey(const QByteArray& name, bool ignoreCase);

// Two rows (from 0) of a list whose names are one name.
struct SameNameRows {
    int first = -1;
    int second = -1;
};

// The first row whose name an earlier row has already, with that earlier
// row; rows without a name are passed over. Nothing when every name is its own.
std::optional<SameNameRows> FindSameNames(const UserChainList& users, bool ignoreCase);

// Said after the name of a refused user when the other row spells it
// differently: ` (as "bob", the same name when letter case is ignored)`;
// empty when both are spelt alike.
QString SameNameNote(const QByteArray& name, const QByteArray& other);

}  // namespace selvane

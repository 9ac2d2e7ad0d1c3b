#pragma once

#include <QByteArray>

namespace selvane::testing {

// The content a locked page opens to: its chunk array decrypted with the code
// of the password, as the login script does. A page without a chunk array
// gives "<no chunk array>".
QByteArray unlockedContent(const QByteArray& lockedPage, const QByteArray& password);

}  // namespace selvane::testing

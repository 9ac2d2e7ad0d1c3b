#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Writes the original bytes of a strong page back over it, from the page itself
// and a password (and user name): no backup copy is needed. A stand-alone login
// page gets the original from its content file, which is removed afterwards.
// Compatible pages are refused; they are un-locked from their backup copies.
Result<void> RecoverStrongPage(const QString& pagePath, const QByteArray& password, const QByteArray& user);

}  // namespace selvane

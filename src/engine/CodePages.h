#pragma once

#include "base/Result.h"

#include <QByteArray>

#include <string>

namespace selvane {

// Converts bytes of a code page to UTF-16 units, as the platform's conversion
// does: a byte sequence that is not valid in the code page becomes U+FFFD. Code
// page -1 is the system's 8-bit code page. A code page that cannot be converted
// here is an error.
Result<std::u16string> DecodeCodePage(const QByteArray& bytes, int codePage);

}  // namespace selvane

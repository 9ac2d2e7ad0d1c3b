#pragma once

#include "base/Result.h"

#include <QByteArray>

#include <functional>

namespace selvane {

// Rewrites content as pure ASCII: it is read in the code page of the given row
// of the charset table, and every UTF-16 unit of 128 or more becomes "&#N;"
// (a surrogate pair becomes two references). Zero units are dropped. A code page
// that cannot be converted is an error: the page must not be locked with empty
// content.
Result<QByteArray> ToNumericReferences(const QByteArray& content, int charsetIndex,
                                       const std::function<void()>& keepResponsive = {});

}  // namespace selvane

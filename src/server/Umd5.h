#pragma once

#include <QByteArray>

namespace selvane {

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits, as the server
// guards compare them.
QByteArray CalcMD5(const QByteArray& text);

}  // namespace selvane

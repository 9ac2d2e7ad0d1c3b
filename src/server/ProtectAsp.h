#pragma once

#include <QByteArray>

namespace selvane {

// The guard put in front of ".asp" and ".aspx" pages, placeholders unfilled,
// with CR LF line ends: a VBScript MD5 block, an empty line and the guard block.
QByteArray AspGuardText();

}  // namespace selvane

#pragma once

#include "engine/LockSettings.h"

#include <QByteArray>

namespace selvane {

// The script and style pieces that restrict what a visitor can do with a page.
// The content option block is appended to the content before it is encrypted,
// so it acts in the unlocked page; the page option block is part of the tail of
// the login page, so it acts while the login page is shown.
QByteArray ContentOptionBlock(const LockSettings& settings);
QByteArray PageOptionBlock(const LockSettings& settings);

}  // namespace selvane

#include "engine/OptionScripts.h"

namespace selvane {

// The restriction pieces are not written yet: both blocks are empty until then.
QByteArray ContentOptionBlock(const LockSettings& settings) {
    (void)settings;
    return {};
}

QByteArray PageOptionBlock(const LockSettings& settings) {
    (void)settings;
    return {};
}

}  // namespace selvane

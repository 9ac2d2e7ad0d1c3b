#pragma once

#include "engine/LockSettings.h"
#include "lists/AutoCreateSettings.h"

namespace selvane {

// Everything the [SELVANE] section holds: the locking options and the settings
// of automatic user creation.
struct OptionSettings {
    LockSettings lock;
    AutoCreateSettings autoCreate;

    friend bool operator==(const OptionSettings&, const OptionSettings&) = default;
};

}  // namespace selvane

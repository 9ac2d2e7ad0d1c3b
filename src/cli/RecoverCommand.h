#pragma once

#include "cli/Command.h"

namespace selvane::cli {

// selvane-cli recover: writes the original bytes of strong pages back from the
// page alone and the password.
class RecoverCommand : public Command {
public:
    using Command::Command;
    int run(const CommandOptions& options) override;
};

}  // namespace selvane::cli

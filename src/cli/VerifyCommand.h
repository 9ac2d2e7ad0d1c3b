#pragma once

#include "cli/Command.h"

namespace selvane::cli {

// selvane-cli verify: checks that each locked page or protected file opens with
// the password, as a browser or the server guard would.
class VerifyCommand : public Command {
public:
    using Command::Command;
    int run(const CommandOptions& options) override;
};

}  // namespace selvane::cli

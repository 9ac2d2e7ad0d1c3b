#pragma once

#include "cli/Command.h"

namespace selvane::cli {

// selvane-cli unlock: puts the originals back from their backups.
class UnlockCommand : public Command {
public:
    using Command::Command;
    int run(const CommandOptions& options) override;
};

}  // namespace selvane::cli

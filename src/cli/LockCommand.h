#pragma once

#include "base/Result.h"
#include "cli/Command.h"
#include "engine/LockSettings.h"

namespace selvane::cli {

// selvane-cli lock: locks the pages named, or those of a project, in place or into an output folder.
class LockCommand : public Command {
public:
    using Command::Command;
    int run(const CommandOptions& options) override;

private:
    Result<void> keepSiteKeysOf(const CommandOptions& options, const QString& siteFolder,
                                LockSettings& settings) const;
};

}  // namespace selvane::cli

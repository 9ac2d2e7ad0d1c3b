#pragma once

#include "base/Result.h"
#include "cli/CliApp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvane::cli {

// Where the command line may take a password from. Never the command line
// itself, where other users of the machine could read it.
struct PasswordSources {
    QString file;                 // --password-file: its first line
    QString environmentVariable;  // --password-env: the variable's value
    bool prompt = false;          // asked on the terminal without echo
};

// The password from the one source that is given, cut at its first line break;
// nothing when no source is given. A prompt asks twice when `confirm` is set
// and refuses two different answers.
Result<std::optional<QByteArray>> readPassword(const PasswordSources& sources,
                                               const CliContext& context, bool confirm);

}  // namespace selvane::cli

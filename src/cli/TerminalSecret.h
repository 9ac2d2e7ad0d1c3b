#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvane::cli {

// Shows the prompt on standard error and reads one line from standard input
// with the terminal's echo switched off; the echo comes back afterwards, also
// when the program is interrupted while it waits. Nothing at the end of input.
std::optional<QByteArray> readSecretFromTerminal(const QString& prompt);

}  // namespace selvane::cli

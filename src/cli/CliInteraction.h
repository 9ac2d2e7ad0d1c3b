#pragma once

#include "base/UserInteraction.h"
#include "cli/CliStreams.h"

namespace selvane::cli {

// The standing answer of the command line to "This file has been locked before:".
enum class IfLocked { Ask, Skip, Relock, Stop };

// Answers the core on a terminal: information goes to standard output, warnings
// and errors to standard error; the "locked before" question is answered by the
// --if-locked choice, or asked on the terminal.
class CliInteraction : public UserInteraction {
public:
    CliInteraction(CliStreams streams, IfLocked ifLocked);

    Reply message(MessageIcon icon, const QString& title, const QString& text,
                  MessageButtons buttons) override;
    LockedBeforeReply askLockedBefore(const QString& pagePath) override;
    RestoreErrorReply reportRestoreError(const QString& errorText) override;
    void pageDone(const QString& pagePath) override;

    int errorCount() const { return m_errors; }

private:
    CliStreams m_streams;
    IfLocked m_ifLocked;
    int m_errors = 0;
};

}  // namespace selvane::cli

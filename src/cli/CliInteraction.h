#pragma once

#include "base/UserInteraction.h"
#include "cli/CliStreams.h"

#include <QHash>
#include <QSet>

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
    void progressBegin(int minimum, int maximum) override;
    void progressPage(int index, const QString& pagePath) override;
    void progressEnd() override;

    // Errors only: no page lines, no count, no notes.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // A line on standard error that says which page a long job is at; only
    // where standard error is a terminal.
    void setProgressLine(bool shown) { m_progressLine = shown; }

    int errorCount() const { return m_errors; }

    // What became of the pages that were locked before: the answer each got
    // (Skip, Relock or Stop). Every such page is asked about, so that none is
    // passed over unnamed.
    const QHash<QString, IfLocked>& lockedBeforeAnswers() const { return m_answers; }
    const QSet<QString>& pagesDone() const { return m_done; }

private:
    IfLocked askOnTerminal(const QString& pagePath);
    void clearProgressLine();

    CliStreams m_streams;
    IfLocked m_ifLocked;
    int m_errors = 0;
    QHash<QString, IfLocked> m_answers;
    QSet<QString> m_done;
    bool m_quiet = false;
    bool m_progressLine = false;
    bool m_progressShown = false;
    int m_progressTotal = 0;
};

}  // namespace selvane::cli

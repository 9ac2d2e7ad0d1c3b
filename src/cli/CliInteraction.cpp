#include "cli/CliInteraction.h"

#include "cli/TerminalText.h"

namespace selvane::cli {

CliInteraction::CliInteraction(CliStreams streams, IfLocked ifLocked)
    : m_streams(streams), m_ifLocked(ifLocked) {}

Reply CliInteraction::message(MessageIcon icon, const QString& title, const QString& text,
                              MessageButtons buttons) {
    (void)title;
    clearProgressLine();
    if (icon == MessageIcon::Information) {
        if (m_quiet) return buttons == MessageButtons::Ok ? Reply::Ok : Reply::No;
        m_streams.out << terminalText(text) << '\n';
        m_streams.out.flush();
    } else {
        ++m_errors;
        m_streams.err << terminalText(text) << '\n';
        m_streams.err.flush();
    }
    // Nothing the command line runs waits for a yes; refusing is the safe answer.
    return buttons == MessageButtons::Ok ? Reply::Ok : Reply::No;
}

// The standing answers are given page by page, never "for all files": the
// protectors then ask about every locked page, so each one is named, and a
// failed restore is reported rather than passed over.
LockedBeforeReply CliInteraction::askLockedBefore(const QString& pagePath) {
    using Action = LockedBeforeReply::Action;
    const IfLocked answer = m_ifLocked == IfLocked::Ask ? askOnTerminal(pagePath) : m_ifLocked;
    m_answers.insert(pagePath, answer);
    switch (answer) {
        case IfLocked::Skip:
            return {Action::Skip, false};
        case IfLocked::Relock:
            return {Action::RestoreAndRelock, false};
        case IfLocked::Stop:
        case IfLocked::Ask:
            break;
    }
    return {Action::Cancel, false};
}

IfLocked CliInteraction::askOnTerminal(const QString& pagePath) {
    clearProgressLine();
    while (true) {
        m_streams.err << "This file has been locked before:\n"
                      << terminalName(pagePath) << "\n"
                      << "  r  Restore from backup file and re-lock again\n"
                      << "  s  Skip this file\n"
                      << "  R  Restore and re-lock all locked files\n"
                      << "  S  Skip all locked files\n"
                      << "  c  Cancel\n"
                      << "Choice [r/s/R/S/c]: ";
        m_streams.err.flush();
        const QString line = m_streams.in.readLine();
        if (line.isNull()) return IfLocked::Stop;
        const QString answer = line.trimmed();
        if (answer == u"r") return IfLocked::Relock;
        if (answer == u"s") return IfLocked::Skip;
        if (answer == u"R" || answer == u"S") {
            m_ifLocked = answer == u"R" ? IfLocked::Relock : IfLocked::Skip;
            return m_ifLocked;
        }
        if (answer == u"c" || answer == u"C") return IfLocked::Stop;
    }
}

RestoreErrorReply CliInteraction::reportRestoreError(const QString& errorText) {
    ++m_errors;
    clearProgressLine();
    m_streams.err << terminalText(errorText) << '\n';
    m_streams.err.flush();
    return RestoreErrorReply{false, false};
}

void CliInteraction::pageDone(const QString& pagePath) {
    m_done.insert(pagePath);
    if (m_quiet) return;
    clearProgressLine();
    m_streams.out << terminalName(pagePath) << '\n';
    m_streams.out.flush();
}

void CliInteraction::progressBegin(int minimum, int maximum) {
    m_progressTotal = maximum - minimum;
}

void CliInteraction::progressPage(int index, const QString& pagePath) {
    if (!m_progressLine || m_quiet) return;
    const qsizetype slash = pagePath.lastIndexOf(u'/');
    m_streams.err << "\r\x1b[K" << "Page " << index + 1 << " of " << m_progressTotal << ": "
                  << terminalName(pagePath.mid(slash + 1));
    m_streams.err.flush();
    m_progressShown = true;
}

void CliInteraction::progressEnd() {
    clearProgressLine();
}

// The progress line is taken away before anything else is written, so it
// never runs into a message or the list of pages.
void CliInteraction::clearProgressLine() {
    if (!m_progressShown) return;
    m_streams.err << "\r\x1b[K";
    m_streams.err.flush();
    m_progressShown = false;
}

}  // namespace selvane::cli

#include "cli/CliInteraction.h"

namespace selvane::cli {

namespace {

// Message texts keep the dialogs' CR LF breaks; a terminal wants plain ones.
QString terminalText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

CliInteraction::CliInteraction(CliStreams streams, IfLocked ifLocked)
    : m_streams(streams), m_ifLocked(ifLocked) {}

Reply CliInteraction::message(MessageIcon icon, const QString& title, const QString& text,
                              MessageButtons buttons) {
    (void)title;
    if (icon == MessageIcon::Information) {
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
    while (true) {
        m_streams.err << "This file has been locked before:\n"
                      << pagePath << "\n"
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
    m_streams.err << terminalText(errorText) << '\n';
    m_streams.err.flush();
    return RestoreErrorReply{false, false};
}

void CliInteraction::pageDone(const QString& pagePath) {
    m_done.insert(pagePath);
    m_streams.out << pagePath << '\n';
    m_streams.out.flush();
}

}  // namespace selvane::cli

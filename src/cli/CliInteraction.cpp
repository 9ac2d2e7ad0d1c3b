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

LockedBeforeReply CliInteraction::askLockedBefore(const QString& pagePath) {
    using Action = LockedBeforeReply::Action;
    switch (m_ifLocked) {
        case IfLocked::Skip:
            return {Action::Skip, true};
        case IfLocked::Relock:
            return {Action::RestoreAndRelock, true};
        case IfLocked::Stop:
            return {Action::Cancel, false};
        case IfLocked::Ask:
            break;
    }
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
        if (line.isNull()) return {Action::Cancel, false};
        const QString answer = line.trimmed();
        if (answer == u"r") return {Action::RestoreAndRelock, false};
        if (answer == u"s") return {Action::Skip, false};
        if (answer == u"R") return {Action::RestoreAndRelock, true};
        if (answer == u"S") return {Action::Skip, true};
        if (answer == u"c" || answer == u"C") return {Action::Cancel, false};
    }
}

RestoreErrorReply CliInteraction::reportRestoreError(const QString& errorText) {
    ++m_errors;
    m_streams.err << terminalText(errorText) << '\n';
    m_streams.err.flush();
    return RestoreErrorReply{false, false};
}

void CliInteraction::pageDone(const QString& pagePath) {
    m_streams.out << pagePath << '\n';
    m_streams.out.flush();
}

}  // namespace selvane::cli

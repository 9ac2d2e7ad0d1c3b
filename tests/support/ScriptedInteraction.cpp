/*
 * A test double for the user interaction. Every call is recorded in a public list, or in the
 * progress fields, for the test to check later. Answers are taken in order from queues that the
 * test fills in advance, and once a queue is empty the fixed answers below are used.
 */
#include "support/ScriptedInteraction.h"

namespace selvane::testing {

Reply ScriptedInteraction::message(MessageIcon icon, const QString& title, const QString& text,
                                   MessageButtons buttons) {
    messages.append(Message{icon, title, text, buttons});
    if (!replies.isEmpty()) return replies.takeFirst();
    // With an empty queue, a message shown with only an OK button gets Ok, and any other set of
    // buttons gets Cancel.
    return buttons == MessageButtons::Ok ? Reply::Ok : Reply::Cancel;
}

LockedBeforeReply ScriptedInteraction::askLockedBefore(const QString& pagePath) {
    lockedBeforeQuestions.append(pagePath);
    if (!lockedBeforeReplies.isEmpty()) return lockedBeforeReplies.takeFirst();
    // With an empty queue, the locked-before question is cancelled, and the second field is false.
    return LockedBeforeReply{LockedBeforeReply::Action::Cancel, false};
}

RestoreErrorReply ScriptedInteraction::reportRestoreError(const QString& errorText) {
    restoreErrors.append(errorText);
    if (!restoreErrorReplies.isEmpty()) return restoreErrorReplies.takeFirst();
    // With an empty queue, a restore error is answered with true and then false.
    return RestoreErrorReply{true, false};
}

void ScriptedInteraction::progressBegin(int minimum, int maximum) {
    progressMinimum = minimum;
    progressMaximum = maximum;
}

void ScriptedInteraction::progressPosition(int position) {
    progressPositions.append(position);
}

void ScriptedInteraction::progressEnd() {
    ++progressEnds;
}

}  // namespace selvane::testing

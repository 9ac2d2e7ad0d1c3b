#pragma once

#include "base/UserInteraction.h"

#include <QList>
#include <QString>

namespace selvane::testing {

// Answers the core's questions from queues filled by a test and records what
// was said, so tests can assert on messages, questions and progress.
class ScriptedInteraction : public UserInteraction {
public:
    struct Message {
        MessageIcon icon;
        QString title;
        QString text;
        MessageButtons buttons;
    };

    Reply message(MessageIcon icon, const QString& title, const QString& text,
                  MessageButtons buttons) override;
    LockedBeforeReply askLockedBefore(const QString& pagePath) override;
    RestoreErrorReply reportRestoreError(const QString& errorText) override;
    void progressBegin(int minimum, int maximum) override;
    void progressPosition(int position) override;
    void progressEnd() override;

    // Queued answers; an empty queue answers Cancel (questions) or Ok (messages).
    QList<Reply> replies;
    QList<LockedBeforeReply> lockedBeforeReplies;
    QList<RestoreErrorReply> restoreErrorReplies;

    QList<Message> messages;
    QStringList lockedBeforeQuestions;
    QStringList restoreErrors;
    QList<int> progressPositions;
    int progressMinimum = -1;
    int progressMaximum = -1;
    int progressEnds = 0;
};

}  // namespace selvane::testing

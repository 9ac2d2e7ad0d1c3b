#pragma once

#include <QString>

namespace selvane {

enum class MessageIcon { Information, Warning, Error };

// Which buttons a message offers. Only Yes proceeds where a question is asked.
enum class MessageButtons { Ok, YesNo, YesNoCancel };

enum class Reply { Ok, Yes, No, Cancel };

// The answer to "This file has been locked before:".
struct LockedBeforeReply {
    enum class Action { RestoreAndRelock, Skip, Cancel };
    Action action = Action::Cancel;
    bool applyToAllFiles = false;
};

// The answer of the restore error dialog of an un-lock job.
struct RestoreErrorReply {
    bool cancelRestore = false;  // "Cancel Restore" or the close box: stop the walk
    bool doNotPopupAgain = false;
};

// How the core reaches the person using it. The wizard answers with dialogs, the
// command line with its flags or the terminal, and tests with scripted answers.
class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    virtual Reply message(MessageIcon icon, const QString& title, const QString& text,
                          MessageButtons buttons = MessageButtons::Ok) = 0;

    // A message under the system's title for its icon.
    Reply notify(MessageIcon icon, const QString& text,
                 MessageButtons buttons = MessageButtons::Ok);

    virtual LockedBeforeReply askLockedBefore(const QString& pagePath) = 0;

    virtual RestoreErrorReply reportRestoreError(const QString& errorText) = 0;

    // Progress of a long job; the defaults ignore it.
    virtual void progressBegin(int minimum, int maximum) {
        (void)minimum;
        (void)maximum;
    }
    virtual void progressPosition(int position) { (void)position; }
    virtual void progressEnd() {}

    // A job has protected or restored this page.
    virtual void pageDone(const QString& pagePath) { (void)pagePath; }

    // Called between units of long work so that a window stays responsive.
    virtual void keepResponsive() {}
};

}  // namespace selvane

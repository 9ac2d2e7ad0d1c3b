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
    // The job starts on the page at this index of the range (from 0).
    virtual void progressPage(int index, const QString& pagePath) {
        (void)index;
        (void)pagePath;
    }
    virtual void progressPosition(int position) { (void)position; }
    virtual void progressEnd() {}

    // A job has protected or restored this page.
    virtual void pageDone(const QString& pagePath) { (void)pagePath; }

    // Called between units of long work (a chunk of a page, a wait for a folder).
    // Jobs run off the window's thread, so the window needs nothing here.
    virtual void keepResponsive() {}

    // Whether the user asked the running job to stop. Jobs ask before each page,
    // so a page is always finished (or not begun) when they end.
    virtual bool stopRequested() const { return false; }
};

}  // namespace selvane

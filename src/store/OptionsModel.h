#pragma once

#include "store/OptionSettings.h"

#include <QObject>

#include <functional>

namespace selvane {

// The options of the open project as the wizard edits them. Pages and dialogs
// are views over it: a user's change goes through edit(), loaded options
// through reset(), and every view refreshes itself from changed().
class OptionsModel : public QObject {
    Q_OBJECT

public:
    explicit OptionsModel(QObject* parent = nullptr);

    const OptionSettings& options() const { return m_options; }
    const LockSettings& lock() const { return m_options.lock; }

    // A change made by the user. It counts as a change of the project even when
    // no value differs afterwards (pressing OK in a dialog, clicking a box).
    void edit(const std::function<void(OptionSettings&)>& change);

    // Replaces every option, as loading a settings or project file does.
    void reset(const OptionSettings& options);

    // A change that is no change of the project: the backup choice of the next
    // job, the template rows chosen in the installation's lists.
    void adjust(const std::function<void(OptionSettings&)>& change);

Q_SIGNALS:
    void changed();
    void edited();

private:
    OptionSettings m_options;
};

// The protection code handed to the lock job: 1000 Page, 1001 Session, 1002
// Cookie. An index outside the list counts as Page.
int protectionCode(int protectionType);

// Whether the settings index names one of the three protection types.
bool isKnownProtectionType(int protectionType);

}  // namespace selvane

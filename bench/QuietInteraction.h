#pragma once
// The answers a benchmark gives a job: every question answered without a
// window, pages locked before are locked again.
#include "base/UserInteraction.h"

namespace selvane {

class QuietInteraction : public UserInteraction {
public:
    Reply message(MessageIcon, const QString&, const QString&, MessageButtons) override { return Reply::Ok; }
    LockedBeforeReply askLockedBefore(const QString&) override {
        return {LockedBeforeReply::Action::RestoreAndRelock, true};
    }
    RestoreErrorReply reportRestoreError(const QString&) override { return {false, true}; }
};

}  // namespace selvane

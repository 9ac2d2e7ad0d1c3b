#include "jobs/LockJobCheck.h"

#include "engine/TemplateCheck.h"

#include <algorithm>

namespace selvane {

Result<void> CheckOwnPassword(const LockSettings& settings) {
    if (settings.SingleMode && PreparePagePassword(settings) == PreparePagePassword(LockSettings{})) {
        return Error{QString::fromLatin1(kBuiltInPasswordMessage)};
    }
    return {};
}

Result<void> CheckLockRequest(const LockJobRequest& request) {
    const LockSettings& settings = request.settings;
    if (settings.SingleMode) {
        if (PreparePagePassword(settings).isEmpty()) return Error{QString::fromLatin1(kNoPasswordMessage)};
    } else {
        const UserChainList& users = settings.UserChain;
        const bool someoneCanLogIn = std::any_of(users.begin(), users.end(), [](const TUserList& user) {
            return !user.User.isEmpty() && !user.Password.isEmpty();
        });
        if (!someoneCanLogIn) return Error{QString::fromLatin1(kNoUsersMessage)};
    }
    return CheckLoginTemplateFile(settings.TemplatePath,
                                  settings.SingleMode ? LockMode::Single : LockMode::MultiUser);
}

}  // namespace selvane

#include "jobs/LockJobCheck.h"

#include "engine/TemplateCheck.h"

#include <algorithm>

namespace selvane {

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
    if (isStrong(settings) && settings.StrongIterations > kStrongIterationsMaximum) {
        return Error{QStringLiteral("StrongIterations is %1, more than %2: every login would take minutes. "
                                    "Nothing was locked.")
                         .arg(settings.StrongIterations)
                         .arg(kStrongIterationsMaximum)};
    }
    return CheckLoginTemplateFile(settings.TemplatePath,
                                  settings.SingleMode ? LockMode::Single : LockMode::MultiUser);
}

}  // namespace selvane

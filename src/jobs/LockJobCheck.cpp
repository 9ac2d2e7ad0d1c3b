#include "jobs/LockJobCheck.h"

#include "engine/TemplateCheck.h"

#include <QHash>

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
        // A name given twice would open the pages with either password.
        QHash<QByteArray, int> rowOfName;
        for (int row = 0; row < users.size(); ++row) {
            const QByteArray name = users[row].User.trimmed();
            if (name.isEmpty()) continue;
            if (const auto earlier = rowOfName.constFind(name); earlier != rowOfName.cend()) {
                return Error{QStringLiteral("The user name \"%1\" is on rows %2 and %3 of the user list: each "
                                            "user needs a name of its own. Nothing was locked.")
                                 .arg(QString::fromUtf8(name))
                                 .arg(*earlier + 1)
                                 .arg(row + 1)};
            }
            rowOfName.insert(name, row);
        }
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

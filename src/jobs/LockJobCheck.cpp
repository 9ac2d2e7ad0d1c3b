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

QString ControlCharacterIn(const QByteArray& text) {
    const QString decoded = QString::fromUtf8(text);
    for (const char32_t c : decoded.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        if (control) return QStringLiteral("U+%1").arg(QString::number(static_cast<uint>(c), 16).toUpper(), 4, u'0');
    }
    return {};
}

namespace {

// A text as a message shows it: its control characters as '?', so that a
// name with a line break stays on its line.
QString shown(const QByteArray& text) {
    QString visible = QString::fromUtf8(text);
    for (QChar& c : visible) {
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029)) c = u'?';
    }
    return visible;
}

Error controlCharacterError(const QString& what, const QString& character) {
    return Error{QStringLiteral("%1 holds a line break or another control character (%2), which nobody can type "
                                "into a login form. Please remove it. Nothing was locked.")
                     .arg(what, character)};
}

}  // namespace

Result<void> CheckCredentialCharacters(const LockSettings& settings) {
    if (settings.SingleMode) {
        if (const QString c = ControlCharacterIn(PreparePagePassword(settings)); !c.isEmpty()) {
            return controlCharacterError(QStringLiteral("The password"), c);
        }
        if (!settings.MorePasswords) return {};
        for (qsizetype n = 0; n < settings.ExtraPasswords.size(); ++n) {
            const ExtraPassword& extra = settings.ExtraPasswords[n];
            if (const QString c = ControlCharacterIn(extra.Password); !c.isEmpty()) {
                return controlCharacterError(
                    QStringLiteral("Extra password %1 (\"%2\")").arg(n + 1).arg(shown(extra.Description)), c);
            }
        }
        return {};
    }
    for (qsizetype row = 0; row < settings.UserChain.size(); ++row) {
        const TUserList& user = settings.UserChain[row];
        if (const QString c = ControlCharacterIn(user.User); !c.isEmpty()) {
            return controlCharacterError(
                QStringLiteral("Row %1 of the user list: the user name \"%2\"").arg(row + 1).arg(shown(user.User)), c);
        }
        if (const QString c = ControlCharacterIn(user.Password); !c.isEmpty()) {
            return controlCharacterError(QStringLiteral("Row %1 of the user list: the password of the user \"%2\"")
                                             .arg(row + 1)
                                             .arg(shown(user.User)),
                                         c);
        }
    }
    return {};
}

Result<void> CheckLockRequest(const LockJobRequest& request) {
    const LockSettings& settings = request.settings;
    if (Result<void> typeable = CheckCredentialCharacters(settings); !typeable) return typeable;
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

/*
 * Checks a lock job's credentials and settings before any page is touched, and words what it
 * refuses or warns about. CheckLockRequest runs its checks in a fixed order and returns the first
 * error: control characters, then a missing password or user, a user name given twice, the strong
 * iteration cap, and last the login template. CheckOwnPassword and WeakPasswordWarning are not
 * called from CheckLockRequest. The first refuses; the second only yields text to show, built from
 * WeakPasswords.
 */
#include "jobs/LockJobCheck.h"

#include "base/TextLines.h"
#include "engine/PasswordForms.h"
#include "engine/TemplateCheck.h"
#include "lists/PasswordStrength.h"
#include "lists/UserNames.h"

#include <algorithm>

namespace selvane {

Result<void> CheckOwnPassword(const LockSettings& settings) {
    // Both sides go through PreparePagePassword, so the password is compared in the form pages
    // would be locked with, against the same preparation of a default-constructed LockSettings.
    // User list mode is never refused here.
    if (settings.SingleMode && PreparePagePassword(settings) == PreparePagePassword(LockSettings{})) {
        return Error{QString::fromLatin1(kBuiltInPasswordMessage)};
    }
    return {};
}

QString ControlCharacterIn(const QByteArray& text) {
    const QString decoded = QString::fromUtf8(text);
    for (const char32_t c : decoded.toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
        // The hex is upper-cased and zero-padded to at least four digits: a line feed (10) gives
        // "a", then "A", then "U+000A".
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
        // Each UTF-16 unit is tested against Qt's control category and the two separators, and
        // replaced in place.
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
        // The prepared password is tested, which is the one pages are locked with; extra passwords
        // are tested as stored.
        if (const QString c = ControlCharacterIn(PreparePagePassword(settings)); !c.isEmpty()) {
            return controlCharacterError(QStringLiteral("The password"), c);
        }
        if (!settings.MorePasswords) return {};
        // Extra passwords count only while MorePasswords is on. They are numbered from 1, with
        // their description shown with control characters as '?'.
        for (qsizetype n = 0; n < settings.ExtraPasswords.size(); ++n) {
            const ExtraPassword& extra = settings.ExtraPasswords[n];
            if (const QString c = ControlCharacterIn(extra.Password); !c.isEmpty()) {
                return controlCharacterError(
                    QStringLiteral("Extra password %1 (\"%2\")").arg(n + 1).arg(shown(extra.Description)), c);
            }
        }
        return {};
    }
    // The first row whose user name, then password, holds a control character ends the check; rows
    // are numbered from 1.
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

QStringList WeakPasswords(const LockSettings& settings) {
    QStringList weak;
    // Trims the password, and lower-cases it when PassCase is set, before estimating its strength.
    const auto isWeak = [&settings](const QByteArray& password) {
        const QByteArray trimmed = trimBlanks(password);
        return EstimatePasswordStrength(settings.PassCase ? LowerCasePassword(trimmed) : trimmed).weak();
    };
    if (settings.SingleMode) {
        if (isWeak(settings.SinglePassword)) weak.append(QStringLiteral("the password"));
        if (settings.MorePasswords) {
            for (const ExtraPassword& extra : settings.ExtraPasswords) {
                // Blank extra passwords are skipped; the main password is estimated whatever it
                // holds.
                if (!trimBlanks(extra.Password).isEmpty() && isWeak(extra.Password)) {
                    weak.append(QStringLiteral("the extra password \"%1\"").arg(QString::fromUtf8(extra.Description)));
                }
            }
        }
    } else {
        for (const TUserList& user : settings.UserChain) {
            // Users with a blank password are skipped; each user is named by the trimmed name.
            if (!trimBlanks(user.Password).isEmpty() && isWeak(user.Password)) {
                weak.append(QStringLiteral("the password of the user %1").arg(QString::fromUtf8(trimBlanks(user.User))));
            }
        }
    }
    return weak;
}

QString WeakPasswordWarning(const LockSettings& settings) {
    const QStringList weak = WeakPasswords(settings);
    if (weak.isEmpty()) return {};
    // At most five are named. Seven weak passwords give the first five joined by ", " plus " and 2
    // more"; three give "a, b and c"; one stands alone.
    constexpr qsizetype kNamed = 5;
    QString which;
    if (weak.size() > kNamed) {
        which = weak.mid(0, kNamed).join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(weak.size() - kNamed);
    } else {
        which = weak.size() == 1 ? weak.first()
                                 : weak.mid(0, weak.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                                       weak.last();
    }
    // The verb and pronoun follow the count: "is ... it" for one, "are ... them" for more.
    return QStringLiteral("Warning: %1 %2 weak: whoever has a locked page can find %3 by guessing, in under a "
                          "hundred million tries. A longer password of three or four unrelated words is far "
                          "harder to guess.")
        .arg(which, weak.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             weak.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

Result<void> CheckLockRequest(const LockJobRequest& request) {
    const LockSettings& settings = request.settings;
    // Control characters are refused before anything else, so the error shown for such a
    // credential names the character.
    if (Result<void> typeable = CheckCredentialCharacters(settings); !typeable) return typeable;
    if (settings.SingleMode) {
        if (PreparePagePassword(settings).isEmpty()) return Error{QString::fromLatin1(kNoPasswordMessage)};
    } else {
        const UserChainList& users = settings.UserChain;
        // Names and passwords are tested as stored, untrimmed; one row with both non-empty is
        // enough.
        const bool someoneCanLogIn = std::any_of(users.begin(), users.end(), [](const TUserList& user) {
            return !user.User.isEmpty() && !user.Password.isEmpty();
        });
        if (!someoneCanLogIn) return Error{QString::fromLatin1(kNoUsersMessage)};
        // A name given twice would open the pages with either password.
        if (const std::optional<SameNameRows> same = FindSameNames(users, settings.UserCase)) {
            // The name quoted is the one on the later row (same->second), and both rows are shown
            // counted from 1.
            const QByteArray& name = users[same->second].User;
            return Error{QStringLiteral("The user name \"%1\" is on rows %2 and %3 of the user list%4: each "
                                        "user needs a name of its own. Nothing was locked.")
                             .arg(QString::fromUtf8(trimBlanks(name)))
                             .arg(same->first + 1)
                             .arg(same->second + 1)
                             .arg(SameNameNote(name, users[same->first].User))};
        }
    }
    // The iteration cap applies only to strong jobs.
    if (isStrong(settings) && settings.StrongIterations > kStrongIterationsMaximum) {
        return Error{QStringLiteral("StrongIterations is %1, more than %2: every login would take minutes. "
                                    "Nothing was locked.")
                         .arg(settings.StrongIterations)
                         .arg(kStrongIterationsMaximum)};
    }
    // The template is checked last, for the mode the job locks in.
    return CheckLoginTemplateFile(settings.TemplatePath,
                                  settings.SingleMode ? LockMode::Single : LockMode::MultiUser);
}

}  // namespace selvane

/*
 * Adds generated users to a list and returns how many were added. The settings are first clamped
 * to the dialog's ranges and the name template is normalised, and both are written back into the
 * caller's settings. Each user gets either a numbered name from the template or a random name,
 * plus a random password. A candidate is dropped if its name matches an existing name or password,
 * or its password matches an existing name. The index grows with each insert, so later candidates
 * are also checked against earlier ones.
 */
#include "lists/AutoCreate.h"

#include "base/TextLines.h"
#include "lists/RandomString.h"
#include "lists/UserList.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace selvane {

AutoCreateSettings clampedToDialog(AutoCreateSettings settings) {
    settings.RandomUserCount =
        std::clamp(settings.RandomUserCount, kAutoCreateMinCount, kAutoCreateMaxCount);
    settings.RandomUserLength =
        std::clamp(settings.RandomUserLength, kAutoCreateMinLength, kAutoCreateMaxLength);
    settings.RandomPasswordLength =
        std::clamp(settings.RandomPasswordLength, kAutoCreateMinLength, kAutoCreateMaxLength);
    return settings;
}

// An empty or blank template becomes "User$", and one with no '$' gets it appended, so "Guest"
// becomes "Guest$".
QByteArray normalisedUserTemplate(const QByteArray& userTemplate) {
    const QByteArray trimmed = trimBlanks(userTemplate);
    if (trimmed.isEmpty()) return "User$";
    if (!trimmed.contains('$')) return trimmed + '$';
    return trimmed;
}

// Only the first '$' is replaced, so "Guest$" with i = 3 gives "Guest3". Because i counts from 0,
// the first name is "Guest0".
QByteArray numberedUserName(const QByteArray& userTemplate, int i) {
    QByteArray name = userTemplate;
    const qsizetype dollar = name.indexOf('$');
    if (dollar >= 0) name.replace(dollar, 1, QByteArray::number(i));
    return name;
}

namespace {

// The names and passwords of the list for the conflict test. The list's
// comparison respects letter case and never ranks different texts equal, so
// its equality is equality of the bytes and a hash lookup answers it.
struct ConflictIndex {
    QSet<QByteArray> names;
    QSet<QByteArray> passwords;

    explicit ConflictIndex(const UserList& users) {
        for (const TUserList& user : users.users()) add(user);
    }
    void add(const TUserList& user) {
        names.insert(user.User);
        passwords.insert(user.Password);
    }
    // Two users may share a password, since passwords are never compared with passwords.
    bool conflicts(const QByteArray& name, const QByteArray& password) const {
        return names.contains(name) || passwords.contains(name) || names.contains(password);
    }
};

}  // namespace

int autoCreateUsers(AutoCreateSettings& settings, UserList& users, RandomGenerator& generator) {
    settings = clampedToDialog(settings);
    settings.UserTemplate = normalisedUserTemplate(settings.UserTemplate);

    ConflictIndex index(users);
    int added = 0;
    for (int i = 0; i < settings.RandomUserCount; ++i) {
        std::optional<TUserList> created;
        // A numbered name is fixed for each i, so only the password would change on a redraw; it
        // gets a single draw.
        const int draws = settings.RandomUser ? kAutoCreateMaxRandomDraws : 1;
        for (int draw = 0; draw < draws && !created; ++draw) {
            TUserList candidate;
            candidate.User = settings.RandomUser
                                 ? RandomString(generator, settings.RandomUserLength,
                                                settings.RandomUserChars, settings.RandomUserCase)
                                 : numberedUserName(settings.UserTemplate, i);
            candidate.Password = RandomString(generator, settings.RandomPasswordLength,
                                              settings.RandomPasswordChars,
                                              settings.RandomPasswordCase);
            if (!index.conflicts(candidate.User, candidate.Password)) created = candidate;
        }
        // A slot that still clashes is skipped, not retried, so the result can be below
        // RandomUserCount.
        if (!created) continue;
        users.InsertUser(*created);
        index.add(*created);
        ++added;
    }
    return added;
}

int autoCreateUsers(AutoCreateSettings& settings, UserList& users) {
    return autoCreateUsers(settings, users, processRandom());
}

}  // namespace selvane

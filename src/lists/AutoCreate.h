#pragma once

#include "lists/AutoCreateSettings.h"

#include <QByteArray>

namespace selvane {

class RandomGenerator;
class UserList;

// The ranges the auto-create dialog allows.
inline constexpr int kAutoCreateMinCount = 1;
inline constexpr int kAutoCreateMaxCount = 4096;
inline constexpr int kAutoCreateMinLength = 5;
inline constexpr int kAutoCreateMaxLength = 255;

// How many candidates one random user may draw after conflicts before its turn
// is given up (it then adds no user, as a conflicting numbered user does).
inline constexpr int kAutoCreateMaxRandomDraws = 1000;

// The settings as the dialog holds them: count and lengths limited to the
// dialog's ranges.
AutoCreateSettings clampedToDialog(AutoCreateSettings settings);

// An empty template becomes "User$"; one without "$" gets "$" appended.
QByteArray normalisedUserTemplate(const QByteArray& userTemplate);

// The numbered name for i: the template's first "$" replaced by i.
QByteArray numberedUserName(const QByteArray& userTemplate, int i);

// One run: settings limited to the dialog's ranges, the template normalised
// (both written back into the settings), then the users created and inserted.
// A candidate conflicts with a user (one present or one made earlier in the
// run) when its name equals the user's name or password, or its password
// equals the user's name; an equal password alone is no conflict. Numbered names that conflict are skipped; random names are drawn again, at
// most kAutoCreateMaxRandomDraws times per user. Returns how many users were
// added.
int autoCreateUsers(AutoCreateSettings& settings, UserList& users, RandomGenerator& generator);
int autoCreateUsers(AutoCreateSettings& settings, UserList& users);

}  // namespace selvane

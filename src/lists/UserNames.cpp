/*
 * Builds the comparison key of user names (trimmed, folded when case is ignored) and uses it to
 * find the first pair of rows sharing a name, plus a note for refusal messages.
 */
#include "lists/UserNames.h"

#include "base/TextLines.h"
#include "engine/PasswordForms.h"

#include <QHash>

namespace selvane {

QByteArray UserNameKey(const QByteArray& name, bool ignoreCase) {
    const QByteArray trimmed = trimBlanks(name);
    return ignoreCase ? LowerCasePassword(trimmed) : trimmed;
}

std::optional<SameNameRows> FindSameNames(const UserChainList& users, bool ignoreCase) {
    QHash<QByteArray, int> rowOfName;
    for (int row = 0; row < users.size(); ++row) {
        const QByteArray key = UserNameKey(users[row].User, ignoreCase);
        if (key.isEmpty()) continue;
        // The hash keeps only the first row of each key, so with three equal names rows 0 and 1
        // are reported, at row 1.
        if (const auto earlier = rowOfName.constFind(key); earlier != rowOfName.cend()) {
            return SameNameRows{*earlier, row};
        }
        rowOfName.insert(key, row);
    }
    return std::nullopt;
}

QString SameNameNote(const QByteArray& name, const QByteArray& other) {
    const QByteArray spelt = trimBlanks(other);
    // Only trimmed spellings are compared: "Bob " and "Bob" give no note, "Bob" and "bob" do.
    if (trimBlanks(name) == spelt) return {};
    return QStringLiteral(" (as \"%1\", the same name when letter case is ignored)").arg(QString::fromUtf8(spelt));
}

}  // namespace selvane

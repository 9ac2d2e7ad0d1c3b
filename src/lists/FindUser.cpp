/*
 * Searches the user rows for a text one step at a time, as the find-user dialog does. matches
 * picks the bytes to search with searchedText, trims the needle and compares either byte for byte
 * or after lower-casing both sides with the finder's locale. findNext scans from m_position in the
 * query's direction and stores where the next step starts, so the calls share that one position.
 * open sets that position and may set it out of range, and findNext corrects that.
 */
#include "lists/FindUser.h"

#include "base/TextLines.h"
#include "base/UserInteraction.h"
#include "lists/Collation.h"

namespace selvane {

namespace {

QByteArray searchedText(const TUserList& user, FindField field) {
    switch (field) {
        case FindField::User:
            return user.User;
        case FindField::Password:
            return user.Password;
        case FindField::Email:
            return user.Email;
        case FindField::FullName:
            return user.FullName;
        case FindField::Notes:
            return user.Notes;
        case FindField::AllFields:
            break;
    }
    // AllFields joins the fields with nothing between them, so a needle can span two fields: User
    // "ab" and Password "cd" give "abcd", which matches "bc".
    return user.User + user.Password + user.Email + user.FullName + user.Notes;
}

}  // namespace

bool UserFinder::canSearch(const QByteArray& text) {
    return !trimBlanks(text).isEmpty();
}

bool UserFinder::matches(const TUserList& user, const FindQuery& query) const {
    const QByteArray needle = trimBlanks(query.text);
    const QByteArray haystack = searchedText(user, query.field);
    if (query.caseSensitive) return haystack.contains(needle);
    // Both sides are turned into QString and lower-cased by m_locale, so a case-blind match
    // follows that locale's case rules rather than ASCII.
    return m_locale.toLower(textOf(haystack)).contains(m_locale.toLower(textOf(needle)));
}

int UserFinder::findNext(const UserChainList& users, const FindQuery& query, UserInteraction& ui) {
    const int n = static_cast<int>(users.size());
    // A start of -1 (open with no selection) or one left past the end after rows were removed
    // begins again at row 0.
    if (m_position < 0 || m_position >= n) m_position = 0;

    int found = -1;
    if (query.down) {
        for (int row = m_position; row < n && found < 0; ++row) {
            if (matches(users[row], query)) found = row;
        }
        // After a hit the next step starts on the row below it, and after a hit on the last row or
        // a miss it starts at row 0: with n = 5 and a hit on row 4, the position becomes 0.
        m_position = found < 0 || found + 1 >= n ? 0 : found + 1;
    } else {
        // std::min brings a position of n back to the last row; with no rows, n - 1 is -1, the
        // loop does not run and the position becomes -1, which the next call resets to 0.
        for (int row = std::min(m_position, n - 1); row >= 0 && found < 0; --row) {
            if (matches(users[row], query)) found = row;
        }
        // Going up mirrors going down: after a hit on row 0 or a miss, the next step starts at the
        // last row.
        m_position = found < 0 || found - 1 < 0 ? n - 1 : found - 1;
    }
    if (found < 0) {
        ui.notify(MessageIcon::Information, QStringLiteral("Search string not found"));
    }
    return found;
}

}  // namespace selvane

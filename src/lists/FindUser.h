#pragma once

#include "lists/TUserList.h"

#include <QByteArray>
#include <QLocale>

namespace selvane {

class UserInteraction;

// Which text of a user a search looks at: all fields joined with nothing
// between them, or one field.
enum class FindField { AllFields = 0, User, Password, Email, FullName, Notes };

struct FindQuery {
    QByteArray text;  // trimmed before the search
    FindField field = FindField::AllFields;
    bool caseSensitive = false;
    bool down = true;
};

// The search of the find-user dialog over the rows of the user list. It keeps
// the row where the next step starts; a miss says "Search string not found" and
// makes the next step start again from the first row (down) or the last (up).
class UserFinder {
public:
    explicit UserFinder(const QLocale& locale = QLocale()) : m_locale(locale) {}

    // Opening the dialog starts at the selected row (-1: none, the first row).
    void open(int selectedRow) { m_position = selectedRow; }
    int position() const { return m_position; }

    // Whether the enabled state of "Find next" allows a search of this text.
    static bool canSearch(const QByteArray& text);

    // One step; returns the matching row or -1.
    int findNext(const UserChainList& users, const FindQuery& query, UserInteraction& ui);

    // Whether one user matches the query (lower-cased by the locale unless the
    // search respects case).
    bool matches(const TUserList& user, const FindQuery& query) const;

private:
    QLocale m_locale;
    int m_position = 0;
};

}  // namespace selvane

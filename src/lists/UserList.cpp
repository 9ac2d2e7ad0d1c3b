/*
 * A Qt table model of the users of multi-user mode, kept in collation order by name when it can
 * be. m_ordered records whether the rows are still sorted. insertionRow uses a binary search when
 * they are and a linear walk when they are not. addUser and editUser trim what was typed, refuse a
 * repeated name and password pair or a name already taken, and then insert or replace a row.
 * loadCsv adds a file's users all or nothing. Each change sends the Qt model signals and then
 * usersChanged.
 */
#include "lists/UserList.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/TextLines.h"
#include "base/UserInteraction.h"
#include "lists/UserCsv.h"
#include "lists/UserNames.h"

#include <algorithm>

namespace selvane {

TUserList trimmedUser(const TUserList& typed) {
    return TUserList{trimBlanks(typed.User), trimBlanks(typed.Password), trimBlanks(typed.Email),
                     trimBlanks(typed.FullName), trimBlanks(typed.Notes)};
}

// Names are compared with case sensitivity by default, and only m_namesIgnoreCase widens the test
// for taken names.
UserList::UserList(QObject* parent) : QAbstractTableModel(parent), m_collation(Qt::CaseSensitive) {}

void UserList::setCollationLocale(const QLocale& locale) {
    m_collation.setLocale(locale);
    // A new locale can change the order of names that were sorted, so the flag is worked out
    // again.
    refreshOrderFlag();
}

void UserList::refreshOrderFlag() {
    m_ordered = true;
    for (qsizetype i = 1; i < m_users.size() && m_ordered; ++i) {
        // The loop stops at the first pair out of order, and an empty list or a list of one user
        // counts as ordered.
        m_ordered = m_collation.compare(m_users[i - 1].User, m_users[i].User) <= 0;
    }
}

int UserList::insertionRow(const QByteArray& name) const {
    if (!m_ordered) {
        // Walk the chain: the first user whose name sorts after the new one.
        for (int row = 0; row < count(); ++row) {
            // An unsorted list cannot be searched by halves, so the new user goes before the first
            // user whose name sorts after it.
            if (m_collation.compare(m_users[row].User, name) > 0) return row;
        }
        return count();
    }
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // Equal names move the search to the right, so a new user goes after its equals: with [a,
        // b, b, c] and the name b, low ends at 3.
        if (m_collation.compare(m_users[middle].User, name) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

int UserList::InsertUser(const TUserList& user) {
    const int row = insertionRow(user.User);
    // The begin and end calls around the insert let views add just this row.
    beginInsertRows({}, row, row);
    m_users.insert(row, user);
    endInsertRows();
    Q_EMIT usersChanged();
    return row;
}

void UserList::setUsers(const UserChainList& users) {
    beginResetModel();
    m_users.clear();
    // Filling an empty list through insertionRow keeps it sorted, so any input order comes out in
    // collation order and every step uses the binary search.
    m_ordered = true;
    for (const TUserList& user : users) {
        m_users.insert(insertionRow(user.User), user);
    }
    endResetModel();
    Q_EMIT usersChanged();
}

void UserList::clear() {
    setUsers({});
}

void UserList::removeUsers(QList<int> rows) {
    // Rows are removed from the highest down, so a removal never shifts a row still to be removed,
    // and duplicates are dropped: [1, 3, 1] becomes [3, 1].
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        // removeRows refuses a row out of range and leaves the list as it is.
        removeRows(row, 1);
    }
}

int UserList::findUser(const QByteArray& name) const {
    for (int row = 0; row < count(); ++row) {
        // The first row whose name equals this one under the collation; -1 when there is none.
        if (m_collation.equal(m_users[row].User, name)) return row;
    }
    return -1;
}

bool UserList::hasUserWithPassword(const QByteArray& name, const QByteArray& password,
                                   int exceptRow) const {
    for (int row = 0; row < count(); ++row) {
        if (row == exceptRow) continue;
        // Passwords are compared with the same collation as names.
        if (m_collation.equal(m_users[row].User, name) &&
            m_collation.equal(m_users[row].Password, password)) {
            return true;
        }
    }
    return false;
}

namespace {

void reportDuplicate(const QByteArray& name, UserInteraction& ui) {
    ui.notify(MessageIcon::Error, QStringLiteral("The User \"") + textOf(name) +
                                      QStringLiteral("\" with same password has existed!"));
}

// Two users of one name would both open the pages, each with a password of
// its own; the name is refused, naming the row (as shown, from 1) that has it.
bool refuseTakenName(const UserChainList& users, const QByteArray& name, int exceptRow, bool ignoreCase,
                     UserInteraction& ui) {
    // Each row's name is keyed the same way, and the message names the row counted from 1.
    const QByteArray key = UserNameKey(name, ignoreCase);
    for (int row = 0; row < users.size(); ++row) {
        if (row == exceptRow || UserNameKey(users[row].User, ignoreCase) != key) continue;
        ui.notify(MessageIcon::Error, QStringLiteral("The user name \"%1\" is on row %2 of the user list "
                                                     "already%3: each user needs a name of its own.")
                                          .arg(textOf(name))
                                          .arg(row + 1)
                                          .arg(SameNameNote(name, users[row].User)));
        return true;
    }
    return false;
}

}  // namespace

int UserList::addUser(const TUserList& typed, UserInteraction& ui) {
    const TUserList user = trimmedUser(typed);
    // The test uses the trimmed values, and a repeated name and password pair gets its own message
    // before the name test.
    if (hasUserWithPassword(user.User, user.Password)) {
        reportDuplicate(user.User, ui);
        return -1;
    }
    if (refuseTakenName(m_users, user.User, -1, m_namesIgnoreCase, ui)) return -1;
    InsertUser(user);
    // The row returned is found again by name, so it is the first row whose name equals this one
    // under the collation.
    return findUser(user.User);
}

bool UserList::editUser(int row, const TUserList& typed, UserInteraction& ui) {
    // A row out of range returns false without a message.
    if (row < 0 || row >= count()) return false;
    const TUserList user = trimmedUser(typed);
    if (hasUserWithPassword(user.User, user.Password, row)) {
        reportDuplicate(user.User, ui);
        return false;
    }
    if (refuseTakenName(m_users, user.User, row, m_namesIgnoreCase, ui)) return false;
    // The user is replaced in place rather than moved, so a renamed user can break the order,
    // which the lines below check.
    m_users[row] = user;
    if (m_ordered) {
        const bool afterPrevious =
            row == 0 || m_collation.compare(m_users[row - 1].User, user.User) <= 0;
        const bool beforeNext =
            row + 1 >= count() || m_collation.compare(user.User, m_users[row + 1].User) <= 0;
        // Only the neighbours are checked. Once the flag is false it stays false until setUsers or
        // a locale change works it out again.
        m_ordered = afterPrevious && beforeNext;
    }
    // Only the changed row is reported to the views, across all its columns.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT usersChanged();
    return true;
}

Result<void> UserList::saveCsv(const QString& path) const {
    return writeFileAtomically(path, usersCsvText(m_users));
}

Result<int> UserList::loadCsv(const QString& path) {
    const Result<QByteArray> bytes = readWholeFile(path);
    // Any read error is reported as "Cannot open file" with the path.
    if (!bytes) return Error{QStringLiteral("Cannot open file %1").arg(path)};
    const Result<QByteArray> text = textFileContent(*bytes, path);
    if (!text) return text.error();
    const UserChainList users = parseUsersCsv(*text);
    // A file with no usable line returns 0 with no change and no signal.
    if (users.isEmpty()) return 0;
    // A user of the file whose name is taken already, by the list or by an
    // earlier line, would open the pages with either password: nothing of
    // such a file is added.
    if (const std::optional<SameNameRows> same = FindSameNames(m_users + users, m_namesIgnoreCase)) {
        const int present = count();
        const QByteArray& name = users[same->second - present].User;
        const QByteArray& other = same->first < present ? m_users[same->first].User : users[same->first - present].User;
        const QString where = same->first < present ? QStringLiteral("row %1 of the user list").arg(same->first + 1)
                                                    : QStringLiteral("user %1 of the file").arg(same->first - present + 1);
        return Error{QStringLiteral("%1: user %2 of the file, \"%3\", is on %4 already%5: each user needs a "
                                    "name of its own. No user of the file was added.")
                         .arg(path)
                         .arg(same->second - present + 1)
                         .arg(textOf(trimBlanks(name)), where, SameNameNote(name, other))};
    }
    // A model reset is used because the new rows land at scattered positions.
    beginResetModel();
    for (const TUserList& user : users) {
        // insertionRow follows m_ordered, so an unsorted list takes each new user at its first
        // later-sorting name.
        m_users.insert(insertionRow(user.User), user);
    }
    endResetModel();
    Q_EMIT usersChanged();
    return static_cast<int>(users.size());
}

int UserList::rowCount(const QModelIndex& parent) const {
    // The model is a flat table: no index has children.
    return parent.isValid() ? 0 : count();
}

int UserList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UserList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const TUserList& user = m_users[index.row()];
    // Qt::UserRole returns the whole user, notes included, which no column shows.
    if (role == Qt::UserRole) return QVariant::fromValue(user);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case UserColumn:
            return textOf(user.User);
        case PasswordColumn:
            return textOf(user.Password);
        case EmailColumn:
            return textOf(user.Email);
        case FullNameColumn:
            return textOf(user.FullName);
        // The notes column and any other section show nothing.
        default:
            return {};
    }
}

QVariant UserList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case UserColumn:
            return QStringLiteral("User");
        case PasswordColumn:
            return QStringLiteral("Password");
        case EmailColumn:
            return QStringLiteral("Email");
        case FullNameColumn:
            return QStringLiteral("Full Name");
        default:
            return {};
    }
}

bool UserList::removeRows(int row, int count, const QModelIndex& parent) {
    // A range that reaches past the end, a count of zero or less, or a child parent is refused
    // without any change.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count()) return false;
    beginRemoveRows({}, row, row + count - 1);
    m_users.remove(row, count);
    endRemoveRows();
    Q_EMIT usersChanged();
    return true;
}

}  // namespace selvane

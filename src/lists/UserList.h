#pragma once

#include "base/Result.h"
#include "lists/Collation.h"
#include "lists/TUserList.h"

#include <QAbstractTableModel>
#include <QString>

namespace selvane {

class UserInteraction;

// The users of multi-user mode in chain order. New users take their place by
// the locale's order of names, letter case respected; users of equal names keep
// the order they came in. Editing a user never moves it, so after a rename the
// chain may stay out of order until it is built again by insertion.
// As a table it shows User, Password, Email and Full Name (the notes are not
// shown); Qt::UserRole of any column gives the row's whole record.
class UserList : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { UserColumn, PasswordColumn, EmailColumn, FullNameColumn, ColumnCount };

    explicit UserList(QObject* parent = nullptr);

    void setCollationLocale(const QLocale& locale);
    const TextCollation& collation() const { return m_collation; }

    const UserChainList& users() const { return m_users; }
    const TUserList& at(int row) const { return m_users[row]; }
    int count() const { return static_cast<int>(m_users.size()); }
    bool isEmpty() const { return m_users.isEmpty(); }

    // Links the user in before the first user whose name sorts after it (equal
    // names: after them); no duplicate test. Returns its row.
    int InsertUser(const TUserList& user);
    // Replaces the users, inserting them one by one in the given order.
    void setUsers(const UserChainList& users);
    void clear();
    // Removes the users at these rows (any order, duplicates allowed).
    void removeUsers(QList<int> rows);

    // The first row whose name equals the name (the list's comparison), or -1.
    int findUser(const QByteArray& name) const;
    // Whether a user other than the one at exceptRow has this name and password.
    bool hasUserWithPassword(const QByteArray& name, const QByteArray& password,
                             int exceptRow = -1) const;

    // Add and edit through the user dialog. The texts are trimmed first; a user
    // with the same name and password as another is refused with the error
    // "The User "<name>" with same password has existed!". Add returns the row of
    // the new user, or -1; edit changes the user in place.
    int addUser(const TUserList& typed, UserInteraction& ui);
    bool editUser(int row, const TUserList& typed, UserInteraction& ui);

    // Whether user names ignore letter case: names that fold to one text
    // (UserNameKey) are then one name, for adding, editing and loading.
    void setNamesIgnoreCase(bool ignoreCase) { m_namesIgnoreCase = ignoreCase; }
    bool namesIgnoreCase() const { return m_namesIgnoreCase; }

    // User CSV files. Loading adds to the users present, unless a user of the
    // file has the name of another user (of the list or the file), which
    // refuses the whole file naming both; an unreadable file says "Cannot
    // open file <path>".
    Result<void> saveCsv(const QString& path) const;
    Result<int> loadCsv(const QString& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

Q_SIGNALS:
    // Emitted after every change of the users.
    void usersChanged();

private:
    int insertionRow(const QByteArray& name) const;
    void refreshOrderFlag();

    TextCollation m_collation;
    UserChainList m_users;
    // Whether every user sorts no later than the next; while it holds, the place
    // of a new user is found by halving instead of walking the chain.
    bool m_ordered = true;
    bool m_namesIgnoreCase = false;
};

// Trims a record as the user dialog does: leading and trailing blanks and
// control characters (line breaks of the notes included) are removed.
TUserList trimmedUser(const TUserList& typed);

}  // namespace selvane

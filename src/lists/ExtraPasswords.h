#pragma once

#include "base/Result.h"
#include "lists/Collation.h"
#include "lists/ExtraPassword.h"

#include <QAbstractTableModel>
#include <QString>

namespace selvane {

class UserInteraction;

// The further passwords of single-password mode, kept in the locale's order of
// passwords with letter case respected; every new row takes its sorted place
// (after rows that compare equal). Columns: Password and Description.
class ExtraPasswords : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { PasswordColumn, DescriptionColumn, ColumnCount };

    explicit ExtraPasswords(QObject* parent = nullptr);

    void setCollationLocale(const QLocale& locale);

    const ExtraPasswordList& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    // Replaces the rows (as the settings load them), each at its sorted place.
    void setEntries(const ExtraPasswordList& entries);
    // Adds a row at its sorted place without any test; returns its row.
    int insert(const ExtraPassword& entry);

    // Add through the password dialog. The texts are trimmed; an empty password
    // adds nothing and says nothing. A password equal to the trimmed main
    // password or to a row is refused with "The password "<p>" has existed!".
    // Returns whether a row was added.
    bool add(const QByteArray& password, const QByteArray& description,
             const QByteArray& mainPassword, UserInteraction& ui);
    void removeEntries(QList<int> rows);
    void clear();

    // Password CSV files: "password" or "password","description" per line, each
    // ended by CR LF. Import adds to the rows present, without any test; an
    // unreadable file says "Cannot open file <path>".
    Result<void> exportCsv(const QString& path) const;
    Result<int> importCsv(const QString& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

Q_SIGNALS:
    void entriesChanged();

private:
    int insertionRow(const QByteArray& password) const;

    TextCollation m_collation;
    ExtraPasswordList m_entries;
};

QByteArray extraPasswordsCsvText(const ExtraPasswordList& entries);
// Splits each non-empty line at its first comma; a text that begins and ends
// with a quote loses both; nothing is trimmed.
ExtraPasswordList parseExtraPasswordsCsv(const QByteArray& text);

}  // namespace selvane

/*
 * Keeps the extra passwords as a sorted table model and moves them to and from a simple quoted CSV
 * form. Every insert goes through insertionRow, which finds the place after equal entries by
 * binary search under the case-respecting collation. Rows therefore stay sorted whether they come
 * from the settings, the dialog or an import. Each change is wrapped in the model's begin/end
 * calls and followed by entriesChanged.
 */
#include "lists/ExtraPasswords.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/TextLines.h"
#include "base/TextLines.h"
#include "base/UserInteraction.h"

#include <algorithm>

namespace selvane {

namespace {

// Strips a quote pair only when the text has both ends quoted; a lone " stays as it is.
QByteArray unquoted(const QByteArray& text) {
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"')) {
        return text.mid(1, text.size() - 2);
    }
    return text;
}

}  // namespace

QByteArray extraPasswordsCsvText(const ExtraPasswordList& entries) {
    QByteArray text;
    for (const ExtraPassword& entry : entries) {
        text += '"' + entry.Password + '"';
        if (!entry.Description.isEmpty()) text += ",\"" + entry.Description + '"';
        text += "\r\n";
    }
    return text;
}

// Each line splits at its first comma: "pw","note" gives pw and note, and a line without a comma
// gives a password with an empty description.
ExtraPasswordList parseExtraPasswordsCsv(const QByteArray& text) {
    ExtraPasswordList entries;
    for (const QByteArray& line : splitTextLines(text)) {
        if (line.isEmpty()) continue;
        const qsizetype comma = line.indexOf(',');
        if (comma < 0) {
            entries.append(ExtraPassword{unquoted(line), {}});
        } else {
            entries.append(ExtraPassword{unquoted(line.left(comma)), unquoted(line.mid(comma + 1))});
        }
    }
    return entries;
}

ExtraPasswords::ExtraPasswords(QObject* parent)
    : QAbstractTableModel(parent), m_collation(Qt::CaseSensitive) {}

// Rebuilds from a copy, since setEntries clears m_entries before it reads its argument.
void ExtraPasswords::setCollationLocale(const QLocale& locale) {
    m_collation.setLocale(locale);
    setEntries(ExtraPasswordList(m_entries));
}

// upper_bound places a password after every entry that compares equal, so equal passwords keep
// their arrival order.
int ExtraPasswords::insertionRow(const QByteArray& password) const {
    const auto place = std::upper_bound(
        m_entries.cbegin(), m_entries.cend(), password,
        [this](const QByteArray& p, const ExtraPassword& e) { return m_collation.compare(p, e.Password) < 0; });
    return static_cast<int>(place - m_entries.cbegin());
}

void ExtraPasswords::setEntries(const ExtraPasswordList& entries) {
    beginResetModel();
    m_entries.clear();
    for (const ExtraPassword& entry : entries) {
        m_entries.insert(insertionRow(entry.Password), entry);
    }
    endResetModel();
    Q_EMIT entriesChanged();
}

int ExtraPasswords::insert(const ExtraPassword& entry) {
    const int row = insertionRow(entry.Password);
    beginInsertRows({}, row, row);
    m_entries.insert(row, entry);
    endInsertRows();
    Q_EMIT entriesChanged();
    return row;
}

// With case respected, the collation returns 0 only for identical bytes, so "Secret" and "secret"
// are both accepted while a second "Secret" is refused. The main password is trimmed before the
// test.
bool ExtraPasswords::add(const QByteArray& password, const QByteArray& description,
                         const QByteArray& mainPassword, UserInteraction& ui) {
    const QByteArray p = trimBlanks(password);
    const QByteArray d = trimBlanks(description);
    if (p.isEmpty()) return false;
    const QString quoted = u'"' + textOf(p) + u'"';
    const bool present = std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const ExtraPassword& e) {
        return m_collation.equal(e.Password, p);
    });
    if (present || m_collation.equal(p, trimBlanks(mainPassword))) {
        ui.notify(MessageIcon::Error,
                  QStringLiteral("The password ") + quoted + QStringLiteral(" has existed!"));
        return false;
    }
    insert(ExtraPassword{p, d});
    return true;
}

// Removing from the highest row down keeps the lower row numbers valid. Duplicates are dropped so
// no row is removed twice, and rows out of range are refused by removeRows.
void ExtraPasswords::removeEntries(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        removeRows(row, 1);
    }
}

void ExtraPasswords::clear() {
    setEntries({});
}

Result<void> ExtraPasswords::exportCsv(const QString& path) const {
    return writeFileAtomically(path, extraPasswordsCsvText(m_entries));
}

// Any read failure becomes the "Cannot open file" message, while a rejected text keeps the error
// textFileContent gives. The count returned is of the parsed lines, all of which are inserted.
Result<int> ExtraPasswords::importCsv(const QString& path) {
    const Result<QByteArray> bytes = readWholeFile(path);
    if (!bytes) return Error{QStringLiteral("Cannot open file %1").arg(path)};
    const Result<QByteArray> text = textFileContent(*bytes, path);
    if (!text) return text.error();
    const ExtraPasswordList imported = parseExtraPasswordsCsv(*text);
    if (imported.isEmpty()) return 0;
    beginResetModel();
    for (const ExtraPassword& entry : imported) {
        m_entries.insert(insertionRow(entry.Password), entry);
    }
    endResetModel();
    Q_EMIT entriesChanged();
    return static_cast<int>(imported.size());
}

int ExtraPasswords::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int ExtraPasswords::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Any column other than Password shows the description.
QVariant ExtraPasswords::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole) return {};
    const ExtraPassword& entry = m_entries[index.row()];
    return textOf(index.column() == PasswordColumn ? entry.Password : entry.Description);
}

QVariant ExtraPasswords::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == PasswordColumn) return QStringLiteral("Password");
    if (section == DescriptionColumn) return QStringLiteral("Description");
    return {};
}

// Refuses a child parent, a negative row, a non-positive count and a range past the last row,
// leaving the model untouched.
bool ExtraPasswords::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count()) return false;
    beginRemoveRows({}, row, row + count - 1);
    m_entries.remove(row, count);
    endRemoveRows();
    Q_EMIT entriesChanged();
    return true;
}

}  // namespace selvane

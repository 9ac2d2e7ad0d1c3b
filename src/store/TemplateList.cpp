/*
 * Keeps one password mode's login templates as a two-column table model (name, file) plus a chosen
 * row that is always either a valid row or -1. Every change to the rows goes through the matching
 * Qt begin/end or dataChanged calls so attached views stay in step, and selectedRowChanged is
 * emitted only when the chosen row really changes. Add and Edit run checkTemplateFile, which
 * reports a bad path through UserInteraction, and only the Name column is editable in place.
 */
#include "store/TemplateList.h"

#include "base/UserInteraction.h"
#include "engine/TemplateCheck.h"

#include <QDir>
#include <QFileInfo>

namespace selvane {

// An empty path fails without touching the file system; a directory fails isFile and is rejected
// as well.
bool checkTemplateFile(const QString& path, UserInteraction& ui) {
    if (!path.isEmpty() && QFileInfo(path).isFile()) return true;
    ui.notify(MessageIcon::Error, TemplateMissingMessage(path));
    return false;
}

// The extension is taken from the last dot and compared in lower case, but the original letters
// are chopped: "Classic.HTM" gives "Classic", "page.php" and "README" give an empty name.
QString templateNameOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot).toLower();
    if (extension == QLatin1String(".htm")) return fileName.chopped(4);
    if (extension == QLatin1String(".html")) return fileName.chopped(5);
    return {};
}

TemplateList::TemplateList(QObject* parent) : QAbstractTableModel(parent) {}

// setSelectedRow(-1) emits only when a row had been chosen.
void TemplateList::setEntries(const QList<TemplateEntry>& entries) {
    beginResetModel();
    m_entries = entries;
    endResetModel();
    setSelectedRow(-1);
}

void TemplateList::append(const TemplateEntry& entry) {
    // Inserting at row count() makes the new row the last one.
    beginInsertRows({}, count(), count());
    m_entries.append(entry);
    endInsertRows();
}

// Out-of-range rows map to -1: with 3 rows, row 5 gives -1. Setting the current value again emits
// nothing.
void TemplateList::setSelectedRow(int row) {
    const int selected = row >= 0 && row < count() ? row : -1;
    if (selected == m_selected) return;
    m_selected = selected;
    Q_EMIT selectedRowChanged(m_selected);
}

// With a non-empty list, setSelectedRow(0) always succeeds, so the index below is valid.
QString TemplateList::selectedTemplatePath() {
    if (m_entries.isEmpty()) return {};
    if (m_selected < 0) setSelectedRow(0);
    return m_entries[m_selected].file;
}

// Hidden and system files are included; every file gets a row, and files that are not .htm or
// .html get an empty name. A missing folder lists no files.
void TemplateList::appendFolder(const QString& folder) {
    const QDir dir(folder);
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : files) {
        append(TemplateEntry{templateNameOf(info.fileName()), dir.filePath(info.fileName())});
    }
}

bool TemplateList::addTemplate(const QString& name, const QString& file, UserInteraction& ui) {
    // The trimmed path is both checked and stored.
    const QString path = file.trimmed();
    if (!checkTemplateFile(path, ui)) return false;
    append(TemplateEntry{name.trimmed(), path});
    setSelectedRow(count() - 1);
    return true;
}

bool TemplateList::editTemplate(int row, const QString& name, const QString& file,
                                UserInteraction& ui) {
    // The row is checked before the file, so a bad row shows no message.
    if (row < 0 || row >= count()) return false;
    const QString path = file.trimmed();
    if (!checkTemplateFile(path, ui)) return false;
    m_entries[row] = TemplateEntry{name.trimmed(), path};
    // The whole row is reported changed because both name and file may differ.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

bool TemplateList::removeSelected(UserInteraction& ui) {
    if (count() <= 1) {
        ui.notify(MessageIcon::Error,
                  QStringLiteral("There should be at least one template file."));
        return false;
    }
    const Reply reply = ui.message(
        MessageIcon::Information, QStringLiteral("Confirm"),
        QStringLiteral("Are you sure you want to delete the selected template?"),
        MessageButtons::YesNoCancel);
    // Any answer but Yes, or no row chosen, leaves the list unchanged.
    if (reply != Reply::Yes || m_selected < 0) return false;
    const int row = m_selected;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    // The chosen row is set to none after removal and the signal is emitted, since the index no
    // longer names the same row.
    m_selected = -1;
    Q_EMIT selectedRowChanged(-1);
    return true;
}

int TemplateList::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

int TemplateList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TemplateList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    // Display and edit roles give the same text, so an in-place editor starts from the current
    // name.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const TemplateEntry& entry = m_entries[index.row()];
    return index.column() == NameColumn ? entry.name : entry.file;
}

QVariant TemplateList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == NameColumn) return QStringLiteral("Name");
    if (section == FileColumn) return QStringLiteral("Template File");
    return {};
}

Qt::ItemFlags TemplateList::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Only the Name column is editable in place; the file changes only through editTemplate.
    if (index.isValid() && index.column() == NameColumn) result |= Qt::ItemIsEditable;
    return result;
}

bool TemplateList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= count() || index.column() != NameColumn ||
        role != Qt::EditRole) {
        return false;
    }
    // Unlike addTemplate and editTemplate, the name is stored exactly as given, without trimming.
    m_entries[index.row()].name = value.toString();
    Q_EMIT dataChanged(index, index);
    return true;
}

}  // namespace selvane

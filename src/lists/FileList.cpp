#include "lists/FileList.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace selvane {

namespace {

qsizetype lastSeparator(const QString& path) {
    qsizetype index = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    index = std::max(index, path.lastIndexOf(u'\\'));
#endif
    return index;
}

bool isRootFolder(const QString& folder) {
    // "" is the file system's root; "C:" a drive's.
    return folder.isEmpty() || (folder.size() == 2 && folder[1] == u':' && folder[0].isLetter());
}

}  // namespace

QString fileNamePart(const QString& path) {
    qsizetype index = lastSeparator(path);
#ifdef Q_OS_WIN
    index = std::max(index, path.lastIndexOf(u':'));
#endif
    return path.mid(index + 1);
}

QString folderPart(const QString& path) {
    const qsizetype index = lastSeparator(path);
    if (index < 0) return {};
    const QString folder = path.left(index);
    return isRootFolder(folder) ? path.left(index + 1) : folder;
}

QString sizeText(qint64 bytes) {
    // Decimal units as before (1 kB is 1000 bytes), but a page of a few hundred
    // bytes shows as such rather than as nothing.
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QLocale().toString(bytes) + QStringLiteral(" bytes");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

qint64 fileSizeOrZero(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

FileList::FileList(QObject* parent)
    : QAbstractTableModel(parent), m_collation(Qt::CaseInsensitive) {}

void FileList::setCollationLocale(const QLocale& locale) {
    m_collation.setLocale(locale);
    if (m_paths.size() < 2) return;
    // Another order may rank former twins equal; the first of them stays.
    const QStringList old = m_paths;
    beginResetModel();
    m_paths.clear();
    m_sizes.clear();
    for (const QString& path : old) {
        const int row = lowerBound(path);
        if (row < m_paths.size() && m_collation.equal(m_paths[row], path)) continue;
        m_paths.insert(row, path);
        m_sizes.insert(row, fileSizeOrZero(path));
    }
    endResetModel();
    Q_EMIT entriesChanged();
}

int FileList::lowerBound(const QString& path) const {
    int low = 0;
    int high = count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_collation.compare(m_paths[middle], path) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

int FileList::indexOf(const QString& path) const {
    const int row = lowerBound(path);
    return row < count() && m_collation.equal(m_paths[row], path) ? row : -1;
}

bool FileList::add(const QString& path) {
    const int row = lowerBound(path);
    if (row < count() && m_collation.equal(m_paths[row], path)) return false;
    beginInsertRows({}, row, row);
    m_paths.insert(row, path);
    m_sizes.insert(row, fileSizeOrZero(path));
    endInsertRows();
    Q_EMIT entriesChanged();
    return true;
}

int FileList::addAll(const QStringList& paths) {
    int added = 0;
    for (const QString& path : paths) {
        if (add(path)) ++added;
    }
    return added;
}

bool FileList::remove(const QString& path) {
    const int row = indexOf(path);
    return row >= 0 && removeRows(row, 1);
}

int FileList::removeAll(const QStringList& paths) {
    int removed = 0;
    for (const QString& path : paths) {
        if (remove(path)) ++removed;
    }
    return removed;
}

void FileList::clear() {
    beginResetModel();
    m_paths.clear();
    m_sizes.clear();
    endResetModel();
    Q_EMIT entriesChanged();
}

void FileList::refresh() {
    for (qsizetype row = 0; row < m_paths.size(); ++row) {
        m_sizes[row] = fileSizeOrZero(m_paths[row]);
    }
    if (!m_paths.isEmpty()) {
        Q_EMIT dataChanged(index(0, SizeColumn), index(count() - 1, SizeColumn));
    }
}

int FileList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int FileList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const QString& path = m_paths[index.row()];
    if (role == Qt::ToolTipRole || role == Qt::UserRole) return path;
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case FileNameColumn:
            return fileNamePart(path);
        case PathColumn:
            return folderPart(path);
        case SizeColumn:
            return sizeText(m_sizes[index.row()]);
        default:
            return {};
    }
}

QVariant FileList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case FileNameColumn:
            return QStringLiteral("FileName");
        case PathColumn:
            return QStringLiteral("Path");
        case SizeColumn:
            return QStringLiteral("Size");
        default:
            return {};
    }
}

bool FileList::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count()) return false;
    beginRemoveRows({}, row, row + count - 1);
    m_paths.remove(row, count);
    m_sizes.remove(row, count);
    endRemoveRows();
    Q_EMIT entriesChanged();
    return true;
}

}  // namespace selvane

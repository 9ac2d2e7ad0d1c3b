/*
 * Keeps project page paths as a sorted table model with a parallel list of file sizes, plus
 * helpers that split paths and format sizes for display. Insertions go through insertionRow, which
 * binary-searches with a case-blind collation and then decides among entries that compare equal.
 * It consults the disk only to tell case twins apart. m_paths and m_sizes are changed at the same
 * rows, so they always hold equally many entries.
 */
#include "lists/FileList.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include <sys/stat.h>

namespace selvane {

namespace {

// On Windows the later of a slash and a backslash counts.
qsizetype lastSeparator(const QString& path) {
    qsizetype index = path.lastIndexOf(u'/');
#ifdef Q_OS_WIN
    index = std::max(index, path.lastIndexOf(u'\\'));
#endif
    return index;
}

// Whether two paths name two files that exist apart: case twins on a
// file system that tells names apart by case. A name that does not exist is
// no file of its own.
bool distinctFiles(const QString& a, const QString& b) {
    // Both names must stat; on a case-blind file system twins stat to the same device and inode
    // and so count as one file.
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &second) != 0) return false;
    return first.st_dev != second.st_dev || first.st_ino != second.st_ino;
}

bool isRootFolder(const QString& folder) {
    // "" is the file system's root; "C:" a drive's.
    return folder.isEmpty() || (folder.size() == 2 && folder[1] == u':' && folder[0].isLetter());
}

}  // namespace

// On Windows a colon also ends the folder part, so "C:page.htm" gives "page.htm".
QString fileNamePart(const QString& path) {
    qsizetype index = lastSeparator(path);
#ifdef Q_OS_WIN
    index = std::max(index, path.lastIndexOf(u':'));
#endif
    return path.mid(index + 1);
}

// Examples: "/site/a.htm" gives "/site", "/a.htm" gives "/", and a name without a separator gives
// "".
QString folderPart(const QString& path) {
    const qsizetype index = lastSeparator(path);
    if (index < 0) return {};
    const QString folder = path.left(index);
    return isRootFolder(folder) ? path.left(index + 1) : folder;
}

// Examples in an English locale: 1 gives "1 byte", 999 gives "999 bytes", and 1500 gives "1.5 kB".
QString sizeText(qint64 bytes) {
    // Decimal units as before (1 kB is 1000 bytes), but a page of a few hundred
    // bytes shows as such rather than as nothing.
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QLocale().toString(bytes) + QStringLiteral(" bytes");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// A folder or a missing path counts as 0 bytes.
qint64 fileSizeOrZero(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

FileList::FileList(QObject* parent)
    : QAbstractTableModel(parent), m_collation(Qt::CaseInsensitive) {}

void FileList::setCollationLocale(const QLocale& locale) {
    m_collation.setLocale(locale);
    // With fewer than two entries no order can change, so no reset is sent.
    if (m_paths.size() < 2) return;
    // Another order may rank former neighbours equal; the first of them
    // stays, unless they name distinct files.
    const QStringList old = m_paths;
    beginResetModel();
    m_paths.clear();
    m_sizes.clear();
    // Sizes are read from the disk again for each kept path.
    for (const QString& path : old) {
        const int row = insertionRow(path, true);
        if (row < 0) continue;
        m_paths.insert(row, path);
        m_sizes.insert(row, fileSizeOrZero(path));
    }
    endResetModel();
    Q_EMIT entriesChanged();
}

// Binary search over the sorted rows; entries equal to the path sort at or after the returned row.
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

// Walks the run of rows equal under the collation, looking for the exact spelling, and falls back
// to the run's first row. Example: with "A.htm" and "a.htm" listed, "a.htm" finds the second and
// "A.HTM" the first.
int FileList::indexOf(const QString& path) const {
    const int first = lowerBound(path);
    for (int row = first; row < count() && m_collation.equal(m_paths[row], path); ++row) {
        if (m_paths[row] == path) return row;
    }
    return first < count() && m_collation.equal(m_paths[first], path) ? first : -1;
}

// Without keepTwins, any equal entry refuses the path; with it, an identical path or one naming
// the same file still refuses. Otherwise the path goes before the first twin that is greater by
// code units. With "Index.htm" listed, "INDEX.htm" lands before it, since 'N' precedes 'n'.
int FileList::insertionRow(const QString& path, bool keepTwins) const {
    // Case twins stand together, in the order of their characters.
    int row = lowerBound(path);
    int place = -1;
    for (; row < count() && m_collation.equal(m_paths[row], path); ++row) {
        if (!keepTwins || m_paths[row] == path || !distinctFiles(m_paths[row], path)) return -1;
        if (place < 0 && m_paths[row].compare(path, Qt::CaseSensitive) > 0) place = row;
    }
    return place < 0 ? row : place;
}

// The size is read once here and kept until refresh.
bool FileList::insert(const QString& path, bool keepTwins) {
    const int row = insertionRow(path, keepTwins);
    if (row < 0) return false;
    beginInsertRows({}, row, row);
    m_paths.insert(row, path);
    m_sizes.insert(row, fileSizeOrZero(path));
    endInsertRows();
    Q_EMIT entriesChanged();
    return true;
}

bool FileList::add(const QString& path) {
    return insert(path, false);
}

bool FileList::addPage(const QString& path) {
    return insert(path, true);
}

// Counts only the paths that went in; a path repeated within paths counts once.
int FileList::addAll(const QStringList& paths) {
    int added = 0;
    for (const QString& path : paths) {
        if (add(path)) ++added;
    }
    return added;
}

int FileList::addPages(const QStringList& paths) {
    int added = 0;
    for (const QString& path : paths) {
        if (addPage(path)) ++added;
    }
    return added;
}

// Removes only one row even when case twins match.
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

// Only the Size column is reported as changed; entriesChanged is not emitted, since no path moved.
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

// Tool tip and UserRole give the full path whatever the column.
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

// Rows go from both lists at once, so each size stays beside its path.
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

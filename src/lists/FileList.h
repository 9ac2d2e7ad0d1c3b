#pragma once

#include "lists/Collation.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace selvane {

// The pages of a project: full paths kept in the locale's order without regard
// to letter case, each at most once. A path that differs from an entry only in
// letter case is dropped and the entry keeps its spelling (add), unless both
// name files that exist apart on disk, as on a case-sensitive file system
// (addPage): those case twins are both kept, next to each other. Entries are
// not checked for existence. As a table it shows the file name, the folder and
// the size read when the entry was added or the list last refreshed.
class FileList : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { FileNameColumn, PathColumn, SizeColumn, ColumnCount };

    explicit FileList(QObject* parent = nullptr);

    void setCollationLocale(const QLocale& locale);

    // Adds one path at its sorted place; false when an equal entry is present.
    bool add(const QString& path);
    // Adds every path; returns how many were new.
    int addAll(const QStringList& paths);
    // Adds a page found on disk: as add, but a path that differs from entries
    // only in letter case is kept beside them when it names another file than
    // each of them (both exist, on a file system that tells them apart).
    bool addPage(const QString& path);
    int addPages(const QStringList& paths);
    // Removes the entry equal to the path (the one spelled exactly so among
    // case twins); false when there is none.
    bool remove(const QString& path);
    int removeAll(const QStringList& paths);
    void clear();

    // The row of the entry equal to the path, or -1. Among case twins, the one
    // spelled exactly so, else the first.
    int indexOf(const QString& path) const;
    bool contains(const QString& path) const { return indexOf(path) >= 0; }
    const QStringList& paths() const { return m_paths; }
    int count() const { return static_cast<int>(m_paths.size()); }
    bool isEmpty() const { return m_paths.isEmpty(); }

    // Reads every size from the disk again.
    void refresh();
    qint64 sizeAt(int row) const { return m_sizes.value(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

Q_SIGNALS:
    // Emitted after every change of the entries (not of the sizes).
    void entriesChanged();

private:
    // The first row whose entry does not sort before the path.
    int lowerBound(const QString& path) const;
    // Where the path goes, or -1 when an entry stands for it already; case
    // twins that name distinct files go in when `keepTwins`.
    int insertionRow(const QString& path, bool keepTwins) const;
    bool insert(const QString& path, bool keepTwins);

    TextCollation m_collation;
    QStringList m_paths;
    QList<qint64> m_sizes;
};

// The file-name part of a path: the text after the last separator or colon.
QString fileNamePart(const QString& path);
// The folder part: the path up to its last separator, without it, except that a
// root (a drive's or the file system's) keeps its separator.
QString folderPart(const QString& path);
// A file size as people read it: bytes below 1000, else kB, MB, ... (powers of
// 1000) with one decimal, in the locale's digits.
QString sizeText(qint64 bytes);
// The size of a file in bytes; 0 when it cannot be read.
qint64 fileSizeOrZero(const QString& path);

}  // namespace selvane

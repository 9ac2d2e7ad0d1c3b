#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace selvane {

class UserInteraction;

// A named login template: the name shown in the list and the template file's
// full path.
struct TemplateEntry {
    QString name;
    QString file;

    friend bool operator==(const TemplateEntry&, const TemplateEntry&) = default;
};

// The login templates of one password mode with the row chosen for locking.
// Columns: Name (editable in place) and Template File. The list belongs to the
// installation, so no change of it touches the project's modified flag.
class TemplateList : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, FileColumn, ColumnCount };

    explicit TemplateList(QObject* parent = nullptr);

    const QList<TemplateEntry>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }
    void setEntries(const QList<TemplateEntry>& entries);
    void append(const TemplateEntry& entry);

    // The chosen row, -1 for none. A row outside the list chooses none.
    int selectedRow() const { return m_selected; }
    void setSelectedRow(int row);

    // The template a job uses: the chosen row's file; with no row chosen, row 0
    // is chosen first; an empty list gives an empty path.
    QString selectedTemplatePath();

    // Appends the templates of a folder in name order, directories left out:
    // the name is the file name without ".htm" or ".html" (any letter case), and
    // empty for any other file. A missing folder adds nothing.
    void appendFolder(const QString& folder);

    // Add and Edit of the template dialog: the texts are trimmed and the file must
    // pass the template check. Add selects the new last row.
    bool addTemplate(const QString& name, const QString& file, UserInteraction& ui);
    bool editTemplate(int row, const QString& name, const QString& file, UserInteraction& ui);
    // Remove: a list of one row or none refuses with "There should be at least
    // one template file."; otherwise the user is asked, and only Yes removes the
    // chosen row (none chosen: nothing). Returns whether a row was removed.
    bool removeSelected(UserInteraction& ui);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void selectedRowChanged(int row);

private:
    QList<TemplateEntry> m_entries;
    int m_selected = -1;
};

// The template check: a path is accepted when it names an existing file;
// otherwise "Specified template file does not exist!" is shown.
bool checkTemplateFile(const QString& path, UserInteraction& ui);

// The name a template file gets in its folder's list.
QString templateNameOf(const QString& fileName);

}  // namespace selvane

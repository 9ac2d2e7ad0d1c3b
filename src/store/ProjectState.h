#pragma once

#include <QObject>
#include <QString>

namespace selvane {

// Which project file the wizard holds and whether it has unsaved changes. The
// window title and the save questions follow this state.
class ProjectState : public QObject {
    Q_OBJECT

public:
    explicit ProjectState(QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    bool hasFileName() const { return m_hasFileName; }
    bool isModified() const { return m_modified; }
    // "Selvane  -  [Untitled]" or "Selvane  -  [<path>]".
    QString title() const;

    void setModified(bool modified);
    void markModified() { setModified(true); }

    // New Project: no path, no file name, unmodified.
    void setUntitled();
    // After Open, Reopen, Save As: the project is this file, unmodified.
    void setFile(const QString& path);

Q_SIGNALS:
    void modifiedChanged(bool modified);
    void titleChanged(const QString& title);

private:
    void changeFile(const QString& path, bool hasFileName);

    QString m_path;
    bool m_hasFileName = false;
    bool m_modified = false;
};

}  // namespace selvane

#pragma once

#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QRadioButton;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QToolButton;
class QVBoxLayout;

namespace selvane {

// Step 5: the Lock or Un-lock button and the files the last job handled.
class FinishStep : public QWidget {
    Q_OBJECT

public:
    explicit FinishStep(QWidget* parent = nullptr);

    // Lock path or Un-lock path: the button, the explanation and the tools.
    void showLockPath(bool lockPath);
    // The public files apply to strong jobs into a folder only.
    void showPublicFiles(bool apply);
    // The warning beside Lock that a password of the job is weak; none when
    // empty.
    void showWeakPasswords(const QString& warning);

    // The public file patterns as typed, blank lines left out.
    QStringList publicFiles() const;
    void setPublicFiles(const QStringList& patterns);

    QLabel* LblStep5Logo;
    QLabel* LblStep5Content;
    // Where the Lock button writes: in place with backups, or into a folder
    // that goes onto the web server as it stands (lock path only).
    QRadioButton* RdoLockInPlace;
    QRadioButton* RdoLockIntoFolder;
    QLineEdit* EdtOutputFolder;
    QToolButton* BtnOutputFolder;
    // Strong jobs into a folder encrypt the site's other files too, but for
    // those matching these patterns (one a line), copied as they are.
    QLabel* LblPublicFiles;
    QPlainTextEdit* MemoPublicFiles;
    QPushButton* BtnCreate;
    QLabel* LblWeakPassword;
    QLabel* LblLockedView;
    QToolButton* TbnShow;
    QToolButton* TbnEdit;
    QToolButton* TbnRestore;
    QToolButton* TbnRestoreAll;
    // The files the last job handled: "FileName", "Path", "Size".
    QTreeWidget* LvwFileShow;
    QMenu* PopupMenuLockedFile;
    QAction* MILockedOpen;
    QAction* MILockedEdit;
    QAction* MILockedProperties;
    QAction* MILockedRestore;
    QAction* MILockedRestoreallfiles;
    QAction* MILockedCancel;
    // Where the list of locked files sits.
    QVBoxLayout* LockedViewArea;

private:
    void updateVisibility();
    bool m_lockPath = true;
    bool m_publicFilesApply = false;
};

}  // namespace selvane

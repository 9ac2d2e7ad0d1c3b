#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeView;
class QVBoxLayout;

namespace selvane {

// Step 1: the pages to lock or un-lock, and which of the two paths to take.
class FilesStep : public QWidget {
    Q_OBJECT

public:
    explicit FilesStep(QWidget* parent = nullptr);

    QLabel* LblStep1Logo;
    QLabel* LblStep1Content;
    QLabel* LblStep1Recom;
    QRadioButton* RdoProtect;
    QRadioButton* RdoRestore;
    QCheckBox* ChkBackupFile;
    // Where the file list sits.
    QVBoxLayout* FileListArea;

    QToolButton* TbnAddFile;
    QToolButton* TbnAddFolder;
    QToolButton* TbnDelFile;
    QToolButton* TbnDelAll;
    QToolButton* TbnSaveFileList;
    QToolButton* TbnLoadFileList;
    // The pages of the project: "FileName", "Path", "Size".
    QTreeView* LvwFileList;

    QMenu* PopMenuFile;
    QAction* MIFileOpen;
    QAction* MIFileEdit;
    QAction* MIFileProperties;
    QAction* MIFileAddFile;
    QAction* MIFileAddFolder;
    QAction* MIFileRemoveFile;
    QAction* MIFileRemoveAll;
    QAction* MIFileSaveFileList;
    QAction* MIFileLoadFileList;
    QAction* MIFileCancel;
};

}  // namespace selvane

#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QRadioButton;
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
};

}  // namespace selvane

#pragma once

#include <QDialog>

class QFormLayout;
class QLabel;

namespace selvane {

// A file's name, folder, size, dates and permissions, and whether the page is
// locked and has a backup copy.
class FilePropertiesDialog : public QDialog {
    Q_OBJECT

public:
    explicit FilePropertiesDialog(QWidget* parent = nullptr);

    void showFile(const QString& path);

    QLabel* LblName;
    QLabel* LblFolder;
    QLabel* LblSize;
    QLabel* LblCreated;
    QLabel* LblModified;
    QLabel* LblPermissions;
    QLabel* LblLocked;
    QLabel* LblBackup;
};

}  // namespace selvane

#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace selvane {

class WizardInteraction;

// Which folder's pages to add, with or without its sub-folders. Created once;
// the folders used stay in the drop-down list until the program ends.
class AddFolderDialog : public QDialog {
    Q_OBJECT

public:
    AddFolderDialog(WizardInteraction& ui, QWidget* parent = nullptr);

    QString folder() const;
    bool includeSubFolders() const;

    QLabel* LblFolder;
    QCheckBox* ChkIncludeSubFolder;
    QComboBox* CmbFolder;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
    QFrame* Bevel1;
    QPushButton* BtnBrowse;

public Q_SLOTS:
    void BtnOKClick();
    void BtnBrowseClick();

private:
    WizardInteraction& m_ui;
};

}  // namespace selvane

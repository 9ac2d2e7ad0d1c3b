#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace selvane {

class WizardInteraction;

// A login template's name and file, for Add and Edit. The caller sets the
// caption each time. OK is offered only while both texts are filled in.
class TemplateFileDialog : public QDialog {
    Q_OBJECT

public:
    TemplateFileDialog(WizardInteraction& ui, QWidget* parent = nullptr);

    // Fills the edits; Add starts with both empty.
    void prepare(const QString& caption, const QString& name, const QString& file);

    QLabel* LblName;
    QLineEdit* EditName;
    QLabel* LblFile;
    QLineEdit* EditFile;
    QPushButton* BtnBrowse;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

public Q_SLOTS:
    void BtnBrowseClick();

private:
    void updateOk();

    WizardInteraction& m_ui;
};

}  // namespace selvane

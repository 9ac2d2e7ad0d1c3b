#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QTableView;

namespace selvane {

class ExtraPasswords;
class OptionsModel;
class PasswordDialog;
class WizardInteraction;

// "Add more passwords ... " and the further passwords of single-password mode.
// The passwords are options: the list shown here follows the options model and
// every change is written back into it, as a change of the project or not,
// case by case.
class MorePasswordsPanel : public QWidget {
    Q_OBJECT

public:
    MorePasswordsPanel(OptionsModel& options, WizardInteraction& ui, QWidget* parent = nullptr);

    ExtraPasswords& passwords() { return *m_passwords; }

    QCheckBox* ChkAddMorePasswords;
    QWidget* PnlMorePasswords;
    QTableView* LvwMorePasswords;
    QPushButton* BtnAddMore;
    QPushButton* BtnDelMore;
    QPushButton* BtnExportMore;
    QPushButton* BtnImportMore;
    QPushButton* BtnClearMore;

    PasswordDialog* FormPassword;

public Q_SLOTS:
    void ChkAddMorePasswordsClick();
    void BtnAddMoreClick();
    void BtnDelMoreClick();
    void BtnClearMoreClick();
    void BtnExportMoreClick();
    void BtnImportMoreClick();

private:
    void refresh();
    // Writes the rows into the options; a change of the project when asked.
    void storeRows(bool projectChange);

    OptionsModel& m_options;
    WizardInteraction& m_ui;
    ExtraPasswords* m_passwords;
};

}  // namespace selvane

#pragma once

#include "lists/TUserList.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace selvane {

class WizardInteraction;

// "Add User" / "Edit User": the five texts of one user. The caller fills the
// dialog, shows it and reads typedUser() on OK; the user list trims and checks.
class UserPasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit UserPasswordDialog(WizardInteraction& ui, QWidget* parent = nullptr);

    // Fills the five texts; OK follows the user and password rule.
    void setUser(const TUserList& user);
    // The texts as typed; notes with CR LF line breaks.
    TUserList typedUser() const;

    QLabel* LblUser;
    QLineEdit* EdtUser;
    QLabel* LblPassword;
    QLineEdit* EdtPassword;
    class PasswordStrengthLabel* LblPasswordStrength;
    QLabel* LblEmail;
    QLineEdit* EdtEmail;
    QLabel* LblFullName;
    QLineEdit* EdtFullName;
    QPlainTextEdit* MemoNotes;
    QLabel* LblNotes;
    QToolButton* BtnEmail;
    QFrame* Bevel1;
    QToolButton* BtnGeneratePassword;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QFrame* Bevel2;

public Q_SLOTS:
    void EdtUserChange();
    void BtnEmailClick();
    void BtnGeneratePasswordClick();

private:
    WizardInteraction& m_ui;
};

}  // namespace selvane

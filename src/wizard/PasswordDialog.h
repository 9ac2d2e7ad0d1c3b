#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace selvane {

// "Add password": one further password of single-password mode and its
// description. OK comes on with the first non-blank password and stays on.
class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    // Empties both texts and disables OK, ready for the next entry.
    void reset();
    QByteArray password() const;
    QByteArray description() const;

    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QFrame* Bevel1;
    QLabel* LblPassword;
    QLabel* LblDescription;
    QLineEdit* EditDescription;
    QLineEdit* EditPassword;
    class PasswordStrengthLabel* LblPasswordStrength;

public Q_SLOTS:
    void EditPasswordChange();
};

}  // namespace selvane

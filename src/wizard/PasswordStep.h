#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace selvane {

class OptionsModel;

// Step 2: the password mode, with the single password or the user list. A view
// over the options model: the mode and the password are the model's.
class PasswordStep : public QWidget {
    Q_OBJECT

public:
    explicit PasswordStep(OptionsModel& model, QWidget* parent = nullptr);

    QLabel* LblStep2Logo;
    QLabel* LblStep2Content;
    QRadioButton* RdoSinglePassword;
    QRadioButton* RdoUserPassword;

    QWidget* PnlSinglePassword;
    QLabel* LblPassword;
    QLineEdit* EditPassword;
    QToolButton* BtnRandom;
    QLabel* LblConfirmPassword;
    QLineEdit* EditConfirmPassword;
    QCheckBox* ChkNotShowPassword;
    // Strong mode: what one guess of the password costs an attacker, and a
    // warning for a short password.
    class PasswordStrengthLabel* LblPasswordStrength;
    QLabel* LblGuessCost;
    // Where the extra passwords sit.
    QVBoxLayout* ExtraPasswordArea;

    QWidget* PnlUserPassword;
    // Where the user list sits.
    QVBoxLayout* UserListArea;

public Q_SLOTS:
    // Run by both mode buttons: the checked one becomes the password mode.
    void RdoSinglePasswordClick();
    void ChkNotShowPasswordClick();
    void BtnRandomClick();

private:
    void refresh();

    OptionsModel& m_model;
};

}  // namespace selvane

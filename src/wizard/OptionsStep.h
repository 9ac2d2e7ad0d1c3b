#pragma once

#include "wizard/HelpPages.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace selvane {

class ClickLabel;
class OptionsModel;

// Step 3: the options every locked page shares. A view over the options
// model: each control writes its option through the model, and every control's
// value, enabled state and visibility are taken from the model afterwards, so
// loading options and clicking boxes leave the same state.
class OptionsStep : public QWidget {
    Q_OBJECT

public:
    explicit OptionsStep(OptionsModel& model, QWidget* parent = nullptr);

    QLabel* LblStep3Logo;
    QLabel* LblStep3Content;
    QLabel* LblProtectionType;
    QComboBox* CmbProtectionType;
    QLabel* LblDays;
    QSpinBox* EdtDays;  // the number with its spin buttons
    ClickLabel* LblProtectionTypeHelp;
    QCheckBox* ChkPassInsensitive;
    QCheckBox* ChkUserInsensitive;
    QCheckBox* ChkFaster;
    QLabel* LblEncryption;
    QComboBox* CmbEncryption;  // "Compatible", "Strong (AES-256)"
    ClickLabel* LblEncryptionHelp;
    QPushButton* BtnNewSalt;   // strong mode: a new site salt logs every visitor out
    QGroupBox* GbxRedirect;
    QCheckBox* ChkAlert;
    QLineEdit* EdtAlert;
    QCheckBox* ChkRedirect;
    QLineEdit* EdtRedirect;
    QLabel* LblMaxAttempts;
    QSpinBox* EditMaxAttempts;
    QLabel* LblTarget;
    QComboBox* CmbTarget;
    QCheckBox* ChkDoubleBytes;
    QComboBox* CmbCharset;
    QCheckBox* ChkUtf8;
    QPushButton* BtnAdvancedStep3;

    // The protection code the lock job is given: 1000 Page, 1001 Session, 1002 Cookie.
    int protectionCode() const;

Q_SIGNALS:
    void advancedOptionsRequested();
    void helpRequested(selvane::HelpPage page);

private:
    void buildControls();
    void connectControls();
    void refresh();

    OptionsModel& m_model;
};

}  // namespace selvane

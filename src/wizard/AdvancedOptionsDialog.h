#pragma once

#include "wizard/HelpPages.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace selvane {

class ClickLabel;
struct LockSettings;

// "Advanced Options": page restrictions and extras built into every locked
// page. It edits copies: loadFrom() fills the controls, storeInto() writes them
// back, and the caller does that on OK only. Options without a control here
// pass through untouched.
class AdvancedOptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit AdvancedOptionsDialog(QWidget* parent = nullptr);

    void loadFrom(const LockSettings& settings);
    void storeInto(LockSettings& settings) const;

    QCheckBox* ChkDisableRememberUser;
    QCheckBox* ChkDisableRememberPass;
    QCheckBox* ChkStandaloneLogin;
    QLabel* LblStandaloneLogin;
    ClickLabel* LblStandaloneLoginHelp;
    QCheckBox* ChkOnload;
    QCheckBox* ChkRefresh;
    QCheckBox* ChkDocumentClose;
    QCheckBox* ChkCopyHead;
    QCheckBox* ChkYahoo;
    QCheckBox* ChkRefer;
    QLabel* LblWarning;
    QLabel* LblRefer;
    QLineEdit* EdtRefer;
    QGroupBox* GbxRefer;
    QRadioButton* RdoBlank;
    QRadioButton* RdoRedirectTo;
    QLineEdit* EdtRedirectTo;
    QCheckBox* ChkXp2Mark;
    ClickLabel* LblXp2Help;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

public Q_SLOTS:
    void ChkOnloadClick();
    void ChkReferClick();
    void RdoRedirectToClick();

Q_SIGNALS:
    void helpRequested(selvane::HelpPage page);
};

}  // namespace selvane

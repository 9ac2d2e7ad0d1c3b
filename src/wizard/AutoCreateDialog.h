#pragma once

#include "lists/AutoCreateSettings.h"

#include <QDialog>
#include <QGroupBox>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace selvane {

// A titled group of radio items, one of which is chosen by its index.
class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

Q_SIGNALS:
    // The user chose an item.
    void clicked(int index);

private:
    QButtonGroup* m_items;
};

// "Create Random User/Password Series": how many users, and how their names
// and passwords are made. loadFrom() fills the controls from the settings and
// storeInto() writes them back; the caller does that on OK only.
class AutoCreateDialog : public QDialog {
    Q_OBJECT

public:
    explicit AutoCreateDialog(QWidget* parent = nullptr);

    void loadFrom(const AutoCreateSettings& settings);
    // The count, lengths and choices; the template trimmed.
    void storeInto(AutoCreateSettings& settings) const;

    QGroupBox* GbxUser;
    QGroupBox* GbxPassword;
    RadioGroup* RdoUserCase;
    RadioGroup* RdoUserChars;
    RadioGroup* RdoPasswordCase;
    RadioGroup* RdoPasswordChars;
    // Each number is an edit with its up-down arrows in one control.
    QLabel* LblCount;
    QSpinBox* EdtCount;
    QLabel* LblUserLength;
    QSpinBox* EdtUserLength;
    QLabel* LblPasswordLength;
    QSpinBox* EdtPasswordLength;
    QLineEdit* EditUserTemplate;
    QRadioButton* RdoUserList;
    QRadioButton* RdoRandomUser;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

public Q_SLOTS:
    void RdoUserListClick();
    void RdoRandomUserClick();
    void RdoUserCharsClick();
    void RdoPasswordCharsClick();
};

}  // namespace selvane

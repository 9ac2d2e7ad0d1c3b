#pragma once

#include "lists/FindUser.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRect;
class QTableView;

namespace selvane {

class UserInteraction;
class UserList;

// "Find user": a small window beside the main window that searches the rows
// of the user list and selects the row found. It stays open (and keeps its
// texts) until Cancel.
class FindUserDialog : public QDialog {
    Q_OBJECT

public:
    FindUserDialog(UserList& users, QTableView& view, UserInteraction& ui,
                  QWidget* parent = nullptr);

    // Shows the window without blocking; the next search starts at this row
    // (-1: none selected, the first row).
    void openAt(int selectedRow);
    FindQuery query() const;

    QLabel* LblTextToFind;
    QLineEdit* EditTextToFind;
    QPushButton* BtnFindNext;
    QPushButton* BtnCancel;
    QGroupBox* RdoDirection;
    QCheckBox* ChkCaseSensitive;
    QRadioButton* RdoUp;
    QRadioButton* RdoDown;
    QLabel* LblFieldToFind;
    QComboBox* CmbFieldToFind;

public Q_SLOTS:
    void EditTextToFindChange();
    void BtnFindNextClick();
    void BtnCancelClick();

    // Moves the window off the given screen area (a row it selected), above or
    // below it, within the screen.
    void keepClearOf(const QRect& area);

private:
    // Beside the main window where the screen has room, else below the list.
    void placeBesideWindow();

    UserList& m_users;
    QTableView& m_view;
    UserInteraction& m_ui;
    UserFinder m_finder;
};

}  // namespace selvane

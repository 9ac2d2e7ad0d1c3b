#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QPoint;
class QTableView;
class QToolButton;

namespace selvane {

class OptionsModel;
class ProjectState;
class AutoCreateDialog;
class FindUserDialog;
class UserPasswordDialog;
class UserList;
class WizardInteraction;

// The users of multi-user mode on the password step: the toolbar, the list and
// its pop-up menu, and the dialogs that add, edit, find and create users. A
// view over the user list; the handlers mark the project modified where a
// change of the users counts as one.
class UserListPanel : public QWidget {
    Q_OBJECT

public:
    UserListPanel(UserList& users, OptionsModel& options, ProjectState& project,
                  WizardInteraction& ui, QWidget* parent = nullptr);

    // The selected row, or -1.
    int selectedRow() const;

    QToolButton* TbnAddUser;
    QToolButton* TbnRandomUser;
    QToolButton* TbnEditUser;
    QToolButton* TbnDelUser;
    QToolButton* TbnDelAllUser;
    QToolButton* TbnFindUser;
    QToolButton* TbnSaveUser;
    QToolButton* TbnLoadUser;
    QTableView* LvwUserList;

    QMenu* PopupMenuUser;
    QAction* MIEdituser;
    QAction* MIRemoveuser;
    QAction* MIAdduser;
    QAction* MICreaterandomuserpasswordlist;
    QAction* MIRemoveallusers;
    QAction* MISaveuserpasswordlist;
    QAction* MILoaduserpasswordlist;
    QAction* MICancel;

    UserPasswordDialog* FormUserPassword;
    FindUserDialog* FormFindUser;
    AutoCreateDialog* FormAutoCreate;

public Q_SLOTS:
    void TbnAddUserClick();
    void TbnEditUserClick();
    void LvwUserListDblClick();
    void TbnDelUserClick();
    void TbnDelAllUserClick();
    void TbnSaveUserClick();
    void TbnLoadUserClick();
    void TbnFindUserClick();
    void TbnRandomUserClick();
    void LvwUserListContextPopup(const QPoint& position);

public:
    // Enables the items that need a selected row, as the pop-up shows them.
    void preparePopupMenu();

private:
    // Runs the dialog over the selected row; whether the user was changed.
    bool editSelected();
    void warnNoSelection();
    void selectRow(int row);

    UserList& m_users;
    OptionsModel& m_options;
    ProjectState& m_project;
    WizardInteraction& m_ui;
};

}  // namespace selvane

/*
 * Shows the multi-user list as a read-only, single-selection table, with a toolbar and a
 * right-click menu that call the same handler slots. The table views the shared UserList model
 * directly. Handlers add, edit, delete, clear, load, save, find and auto-create through that
 * model, and route messages and file dialogs through WizardInteraction. The three dialogs are
 * created once in the constructor and reused on every call. Handlers call
 * ProjectState::markModified only where the code counts the action as a project change;
 * double-click editing and auto-creation never do.
 */
#include "wizard/UserListPanel.h"

#include "lists/AutoCreate.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "wizard/AutoCreateDialog.h"
#include "wizard/FindUserDialog.h"
#include "wizard/UserPasswordDialog.h"
#include "wizard/WizardInteraction.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace selvane {

namespace {

// Save and load share this filter, so both dialogs offer the same file type.
const QString kUserListFilter = QStringLiteral("User list files (*.csv)");

QToolButton* makeToolButton(const QString& name, const QString& caption, const QString& hint,
                            QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

UserListPanel::UserListPanel(UserList& users, OptionsModel& options, ProjectState& project,
                             WizardInteraction& ui, QWidget* parent)
    : QWidget(parent), m_users(users), m_options(options), m_project(project), m_ui(ui) {
    setObjectName(QStringLiteral("UserListPanel"));

    TbnAddUser = makeToolButton(QStringLiteral("TbnAddUser"), QStringLiteral("Add user"),
                                QStringLiteral("Add user"), this);
    TbnRandomUser = makeToolButton(QStringLiteral("TbnRandomUser"), QStringLiteral("Auto-create"),
                                   QStringLiteral("Auto-Create random user/password series"), this);
    TbnEditUser = makeToolButton(QStringLiteral("TbnEditUser"), QStringLiteral("Edit user"),
                                 QStringLiteral("Edit user"), this);
    TbnDelUser = makeToolButton(QStringLiteral("TbnDelUser"), QStringLiteral("Delete user"),
                                QStringLiteral("Delete user"), this);
    TbnDelAllUser = makeToolButton(QStringLiteral("TbnDelAllUser"), QStringLiteral("Delete all"),
                                   QStringLiteral("Delete all users"), this);
    TbnFindUser = makeToolButton(QStringLiteral("TbnFindUser"), QStringLiteral("Find user"),
                                 QString(), this);
    TbnSaveUser = makeToolButton(QStringLiteral("TbnSaveUser"), QStringLiteral("Save users"),
                                 QStringLiteral("Save users list to .CSV file"), this);
    TbnLoadUser = makeToolButton(QStringLiteral("TbnLoadUser"), QStringLiteral("Load users"),
                                 QStringLiteral("Load users list from .CSV file"), this);

    LvwUserList = new QTableView(this);
    LvwUserList->setObjectName(QStringLiteral("LvwUserList"));
    // The table shows m_users itself, so row numbers from its selection model index m_users
    // directly in every handler.
    LvwUserList->setModel(&m_users);
    LvwUserList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With single selection, selectedRow() and TbnDelUserClick see at most one row.
    LvwUserList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Users are changed only through UserPasswordDialog; in-place cell editing is off.
    LvwUserList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvwUserList->setShowGrid(true);
    LvwUserList->setWordWrap(false);
    LvwUserList->verticalHeader()->hide();
    // Each row is one line of text plus 4 pixels high, which fits with word wrap being off.
    LvwUserList->verticalHeader()->setDefaultSectionSize(LvwUserList->fontMetrics().height() + 4);
    LvwUserList->horizontalHeader()->setHighlightSections(false);
    LvwUserList->horizontalHeader()->setStretchLastSection(true);
    LvwUserList->setColumnWidth(UserList::UserColumn, 100);
    LvwUserList->setColumnWidth(UserList::PasswordColumn, 100);
    LvwUserList->setColumnWidth(UserList::EmailColumn, 150);
    // The table emits customContextMenuRequested, handled by LvwUserListContextPopup, instead of
    // showing a built-in menu.
    LvwUserList->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(0);
    for (QToolButton* button : {TbnAddUser, TbnRandomUser, TbnEditUser, TbnDelUser, TbnDelAllUser,
                                TbnFindUser, TbnSaveUser, TbnLoadUser}) {
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(toolbar);
    layout->addWidget(LvwUserList, 1);

    PopupMenuUser = new QMenu(this);
    PopupMenuUser->setObjectName(QStringLiteral("PopupMenuUser"));
    // Adds one menu action and connects it to a member slot or a lambda. The auto parameter lets
    // the Cancel item pass an empty lambda.
    auto item = [this](const QString& text, const QString& name, auto slot) {
        QAction* action = PopupMenuUser->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    MIEdituser = item(QStringLiteral("Edit user"), QStringLiteral("MIEdituser"),
                      &UserListPanel::TbnEditUserClick);
    MIRemoveuser = item(QStringLiteral("Remove user"), QStringLiteral("MIRemoveuser"),
                        &UserListPanel::TbnDelUserClick);
    PopupMenuUser->addSeparator();
    MIAdduser = item(QStringLiteral("Add user"), QStringLiteral("MIAdduser"),
                     &UserListPanel::TbnAddUserClick);
    MICreaterandomuserpasswordlist =
        item(QStringLiteral("Create random user/password series"),
             QStringLiteral("MICreaterandomuserpasswordlist"), &UserListPanel::TbnRandomUserClick);
    MIRemoveallusers = item(QStringLiteral("Remove all users"), QStringLiteral("MIRemoveallusers"),
                            &UserListPanel::TbnDelAllUserClick);
    PopupMenuUser->addSeparator();
    MISaveuserpasswordlist = item(QStringLiteral("Save user/password list"),
                                  QStringLiteral("MISaveuserpasswordlist"),
                                  &UserListPanel::TbnSaveUserClick);
    MILoaduserpasswordlist = item(QStringLiteral("Load user/password list"),
                                  QStringLiteral("MILoaduserpasswordlist"),
                                  &UserListPanel::TbnLoadUserClick);
    PopupMenuUser->addSeparator();
    // Choosing Cancel runs nothing; the menu simply closes.
    MICancel = item(QStringLiteral("Cancel"), QStringLiteral("MICancel"), [] {});

    // The dialogs live as long as the panel; the find window beside it.
    FormUserPassword = new UserPasswordDialog(m_ui, this);
    FormFindUser = new FindUserDialog(m_users, *LvwUserList, m_ui, this);
    FormAutoCreate = new AutoCreateDialog(this);

    connect(TbnAddUser, &QToolButton::clicked, this, &UserListPanel::TbnAddUserClick);
    connect(TbnRandomUser, &QToolButton::clicked, this, &UserListPanel::TbnRandomUserClick);
    connect(TbnEditUser, &QToolButton::clicked, this, &UserListPanel::TbnEditUserClick);
    connect(TbnDelUser, &QToolButton::clicked, this, &UserListPanel::TbnDelUserClick);
    connect(TbnDelAllUser, &QToolButton::clicked, this, &UserListPanel::TbnDelAllUserClick);
    connect(TbnFindUser, &QToolButton::clicked, this, &UserListPanel::TbnFindUserClick);
    connect(TbnSaveUser, &QToolButton::clicked, this, &UserListPanel::TbnSaveUserClick);
    connect(TbnLoadUser, &QToolButton::clicked, this, &UserListPanel::TbnLoadUserClick);
    connect(LvwUserList, &QTableView::doubleClicked, this, &UserListPanel::LvwUserListDblClick);
    connect(LvwUserList, &QTableView::customContextMenuRequested, this,
            &UserListPanel::LvwUserListContextPopup);
    // Delete in the list does what "Remove user" does.
    new QShortcut(QKeySequence::Delete, LvwUserList, this, &UserListPanel::TbnDelUserClick,
                  Qt::WidgetShortcut);
}

int UserListPanel::selectedRow() const {
    const QModelIndexList rows = LvwUserList->selectionModel()->selectedRows();
    // No selection gives -1, and every caller checks for it before using the row as an index.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void UserListPanel::selectRow(int row) {
    // A negative row, such as a refused add, leaves the selection untouched.
    if (row < 0) return;
    LvwUserList->setFocus();
    // ClearAndSelect with Rows replaces any old selection with the whole new row and makes it
    // current, so selectedRow() returns it afterwards.
    LvwUserList->selectionModel()->setCurrentIndex(
        m_users.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LvwUserList->scrollTo(m_users.index(row, 0));
}

void UserListPanel::warnNoSelection() {
    m_ui.message(MessageIcon::Warning, QStringLiteral("Warning"),
                 QStringLiteral("You should select a user first!"));
}

void UserListPanel::TbnAddUserClick() {
    FormUserPassword->setWindowTitle(QStringLiteral("Add User"));
    // An empty TUserList clears all five texts, and setUser reruns the OK rule on them.
    FormUserPassword->setUser(TUserList{});
    // OK stays off until both a user and a password are typed.
    FormUserPassword->BtnOk->setEnabled(false);
    // A refused user comes back in the dialog as typed, to be put right.
    while (m_ui.execDialog(*FormUserPassword) == QDialog::Accepted) {
        // OK counts as a change even when the user is then refused.
        m_project.markModified();
        // A negative row means addUser refused the user. The loop then shows the dialog again
        // without calling setUser, so the typed texts are kept for correction.
        const int row = m_users.addUser(FormUserPassword->typedUser(), m_ui);
        if (row >= 0) {
            selectRow(row);
            return;
        }
    }
}

bool UserListPanel::editSelected() {
    // Both callers return early on -1, so row is a valid index into m_users here.
    const int row = selectedRow();
    FormUserPassword->setWindowTitle(QStringLiteral("Edit User"));
    FormUserPassword->setUser(m_users.at(row));
    // Editing starts from an existing user, so OK starts on; typing still reruns the rule through
    // EdtUserChange.
    FormUserPassword->BtnOk->setEnabled(true);
    if (m_ui.execDialog(*FormUserPassword) != QDialog::Accepted) return false;
    // editUser decides whether the change is taken. Cancel and a refused edit both give false, so
    // TbnEditUserClick marks nothing.
    return m_users.editUser(row, FormUserPassword->typedUser(), m_ui);
}

void UserListPanel::TbnEditUserClick() {
    if (selectedRow() < 0) {
        warnNoSelection();
        return;
    }
    if (editSelected()) m_project.markModified();
}

void UserListPanel::LvwUserListDblClick() {
    // Looking at a user this way is no change of the project.
    if (selectedRow() < 0) return;
    // The result is dropped, so even an accepted change from a double-click leaves the project
    // flag as it was.
    editSelected();
}

void UserListPanel::TbnDelUserClick() {
    const QModelIndexList selected = LvwUserList->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        warnNoSelection();
        return;
    }
    // The Delete key reaches this slot too. The project is marked before removal, and with single
    // selection rows holds one index.
    m_project.markModified();
    QList<int> rows;
    for (const QModelIndex& index : selected) rows.append(index.row());
    m_users.removeUsers(rows);
}

void UserListPanel::TbnDelAllUserClick() {
    const Reply reply = m_ui.message(MessageIcon::Information, QStringLiteral("Confirm"),
                                     QStringLiteral("Do you really want to delete all users?"),
                                     MessageButtons::YesNoCancel);
    // Only Yes clears the list; No and Cancel leave it and the project flag alone.
    if (reply != Reply::Yes) return;
    m_project.markModified();
    m_users.clear();
}

void UserListPanel::TbnSaveUserClick() {
    const QString path = m_ui.saveFileName(this, QStringLiteral("Save users"), kUserListFilter,
                                           QStringLiteral("csv"));
    // An empty path means no file was chosen, and nothing is written.
    if (path.isEmpty()) return;
    // Saving the list to a file is not treated as a project change.
    const Result<void> saved = m_users.saveCsv(path);
    if (!saved) {
        m_ui.notify(MessageIcon::Error, saved.errorMessage());
    }
}

void UserListPanel::TbnLoadUserClick() {
    const QString path = m_ui.openFileName(this, QStringLiteral("Load users"), kUserListFilter);
    if (path.isEmpty()) return;
    // The project is marked as soon as a path is chosen, before the existence check. A missing
    // file therefore still counts as a change while loading nothing.
    m_project.markModified();
    if (!QFileInfo::exists(path)) return;
    // Failures come back through Result and are shown; the count it carries on success is not used
    // here.
    const Result<int> loaded = m_users.loadCsv(path);
    if (!loaded) {
        m_ui.notify(MessageIcon::Error, loaded.errorMessage());
    }
}

void UserListPanel::TbnFindUserClick() {
    // -1 is passed through when nothing is selected.
    FormFindUser->openAt(selectedRow());
}

void UserListPanel::TbnRandomUserClick() {
    // The dialog opens on the stored auto-create settings each time.
    FormAutoCreate->loadFrom(m_options.options().autoCreate);
    if (m_ui.execDialog(*FormAutoCreate) != QDialog::Accepted) return;
    // A copy of the stored settings is updated from the dialog, so any field storeInto leaves
    // unset keeps its stored value.
    AutoCreateSettings settings = m_options.options().autoCreate;
    FormAutoCreate->storeInto(settings);
    // New users go into m_users before the settings are written back.
    autoCreateUsers(settings, m_users);
    // New users and the dialog's settings are no change of the project by
    // themselves.
    m_options.adjust([&settings](OptionSettings& o) { o.autoCreate = settings; });
}

void UserListPanel::preparePopupMenu() {
    // Only Edit and Remove need a row; every other item stays enabled.
    const bool selected = selectedRow() >= 0;
    MIEdituser->setEnabled(selected);
    MIRemoveuser->setEnabled(selected);
}

void UserListPanel::LvwUserListContextPopup(const QPoint& position) {
    preparePopupMenu();
    // The position arrives in viewport coordinates and is mapped to the screen, which popup()
    // expects.
    PopupMenuUser->popup(LvwUserList->viewport()->mapToGlobal(position));
}

}  // namespace selvane

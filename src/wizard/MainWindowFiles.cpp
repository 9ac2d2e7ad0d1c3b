// Step 1: the file list, its toolbar and pop-up menu.
#include "wizard/MainWindow.h"

#include "lists/FileList.h"
#include "lists/FileListFile.h"
#include "lists/ScanFolder.h"
#include "store/ProjectState.h"
#include "wizard/FileShell.h"
#include "wizard/FilesStep.h"
#include "wizard/AddFolderDialog.h"
#include "wizard/WizardInteraction.h"

#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace selvane {

namespace {

// Each filter entry is a label followed by its patterns in parentheses, and ";;" separates the
// entries. The Backup files entry lets the user add *.PreLock copies as well as pages.
const QString kWebFilesFilter = QStringLiteral(
    "Web files (*.htm *.html *.shtm *.shtml *.php *.asp *.aspx);;"
    "HTML files (*.htm *.html);;SHTML files (*.shtm *.shtml);;PHP files (*.php);;"
    "ASP files (*.asp *.aspx);;Backup files (*.PreLock);;All files (*)");
// Both the save dialog and the load dialog use this filter, so a saved list is offered again when
// loading.
const QString kListFilter = QStringLiteral("List files (*.lst)");

}  // namespace

// Each toolbar button and the pop-up menu item that does the same thing call one shared handler.
// The jobRunning check in that handler therefore covers both ways in.
void MainWindow::connectFileList() {
    FilesStep* step = PnlStep1;
    step->LvwFileList->setModel(m_files);
    step->LvwFileList->setColumnWidth(FileList::FileNameColumn, 140);
    step->LvwFileList->setColumnWidth(FileList::PathColumn, 270);

    // To add a button, add a row to this table and the loop below connects it.
    const std::pair<QToolButton*, void (MainWindow::*)()> tools[] = {
        {step->TbnAddFile, &MainWindow::TbnAddFileClick},
        {step->TbnAddFolder, &MainWindow::TbnAddFolderClick},
        {step->TbnDelFile, &MainWindow::TbnDelFileClick},
        {step->TbnDelAll, &MainWindow::TbnDelAllClick},
        {step->TbnSaveFileList, &MainWindow::TbnSaveFileListClick},
        {step->TbnLoadFileList, &MainWindow::TbnLoadFileListClick},
    };
    for (const auto& [button, handler] : tools) {
        connect(button, &QToolButton::clicked, this, handler);
    }
    // Add, remove, save and load reuse the toolbar handlers. Only open, edit and properties have
    // handlers of their own.
    const std::pair<QAction*, void (MainWindow::*)()> items[] = {
        {step->MIFileOpen, &MainWindow::MIFileOpenClick},
        {step->MIFileEdit, &MainWindow::MIFileEditClick},
        {step->MIFileProperties, &MainWindow::MIFilePropertiesClick},
        {step->MIFileAddFile, &MainWindow::TbnAddFileClick},
        {step->MIFileAddFolder, &MainWindow::TbnAddFolderClick},
        {step->MIFileRemoveFile, &MainWindow::TbnDelFileClick},
        {step->MIFileRemoveAll, &MainWindow::TbnDelAllClick},
        {step->MIFileSaveFileList, &MainWindow::TbnSaveFileListClick},
        {step->MIFileLoadFileList, &MainWindow::TbnLoadFileListClick},
    };
    for (const auto& [item, handler] : items) {
        connect(item, &QAction::triggered, this, handler);
    }
    // The lambda drops the index that doubleClicked passes. MIFilePropertiesClick reads the
    // selection itself, so the double-clicked row is used because a double-click also selects it.
    connect(step->LvwFileList, &QAbstractItemView::doubleClicked, this,
            [this] { MIFilePropertiesClick(); });
    // Qt emits customContextMenuRequested only when the view's context menu policy is
    // Qt::CustomContextMenu. The position it passes is in viewport coordinates.
    connect(step->LvwFileList, &QWidget::customContextMenuRequested, this,
            &MainWindow::LvwFileListContextPopup);
    // Delete in the list does what "Remove file" does.
    new QShortcut(QKeySequence::Delete, step->LvwFileList, this, &MainWindow::TbnDelFileClick,
                  Qt::WidgetShortcut);
}

void MainWindow::RefreshFileList() {
    m_files->refresh();
}

// Returns the path of the topmost selected row, or an empty string when nothing is selected.
// QModelIndex orders by row first, so with rows 4 and 2 selected, min_element picks row 2. value()
// also gives an empty string if the row lies past the end of paths().
QString MainWindow::selectedFilePath() const {
    const QModelIndexList rows = PnlStep1->LvwFileList->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    const int row = std::min_element(rows.begin(), rows.end())->row();
    return m_files->paths().value(row);
}

// If the dialog is cancelled, the chosen list is empty and the project is not marked modified.
void MainWindow::TbnAddFileClick() {
    if (jobRunning()) return;
    const QStringList chosen = m_ui.openFiles(this, QStringLiteral("Add file"), kWebFilesFilter);
    if (chosen.isEmpty()) return;
    m_files->addPages(chosen);
    RefreshFileList();
    m_project->markModified();
}

void MainWindow::TbnAddFolderClick() {
    if (jobRunning()) return;
    // The folder is remembered in m_addedFolders even when the scan found nothing. BtnCreateClick
    // later passes these folders as source folders when it plans the output folder.
    if (m_ui.execDialog(*AddFolder) != QDialog::Accepted) return;
    QStringList refused;
    ScanFolderInto(*m_files, AddFolder->folder(), AddFolder->includeSubFolders(), &refused);
    m_addedFolders.append(AddFolder->folder());
    RefreshFileList();
    // The names ScanFolderInto refused are shown together in one warning, one name per
    // CRLF-separated line.
    if (!refused.isEmpty()) m_ui.notify(MessageIcon::Warning, refused.join(QStringLiteral("\r\n")));
    // Also when nothing was found.
    m_project->markModified();
}

void MainWindow::TbnDelFileClick() {
    if (jobRunning()) return;
    const QModelIndexList rows = PnlStep1->LvwFileList->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    QStringList paths;
    // All paths are read before anything is removed, so the row numbers still match paths() while
    // the loop runs.
    for (const QModelIndex& row : rows) paths.append(m_files->paths().value(row.row()));
    m_files->removeAll(paths);
    m_project->markModified();
}

void MainWindow::TbnDelAllClick() {
    if (jobRunning()) return;
    m_files->clear();
    // Clearing the remembered folders too means a later lock into a folder no longer counts them
    // as source folders.
    m_addedFolders.clear();
    m_project->markModified();
}

// This handler has no jobRunning check. While a job runs, setJobRunning disables the whole step-1
// panel instead.
void MainWindow::TbnSaveFileListClick() {
    const QString path = m_ui.saveFileName(this, QStringLiteral("Save file list"), kListFilter,
                                           QStringLiteral("lst"));
    if (path.isEmpty()) return;
    const Result<void> saved = saveFileList(path, *m_files);
    if (!saved) {
        m_ui.notify(MessageIcon::Error, saved.errorMessage());
    }
}

void MainWindow::TbnLoadFileListClick() {
    if (jobRunning()) return;
    const QString path = m_ui.openFileName(this, QStringLiteral("Load file list"), kListFilter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    QStringList passedOver;
    const Result<void> loaded = loadFileList(path, *m_files, &passedOver);
    // The view is refreshed before the result is checked, so it shows whatever the load left in
    // m_files, whether it succeeded or failed. Loading does not mark the project modified.
    RefreshFileList();
    if (!loaded) {
        m_ui.notify(MessageIcon::Error, loaded.errorMessage());
    } else if (!passedOver.isEmpty()) {
        m_ui.notify(MessageIcon::Warning, passedOver.join(QStringLiteral("\r\n")));
    }
}

void MainWindow::LvwFileListContextPopup(const QPoint& position) {
    FilesStep* step = PnlStep1;
    // Only the actions that need a file are switched off when nothing is selected. Add, load, save
    // and remove-all stay enabled.
    const bool selected = step->LvwFileList->selectionModel()->hasSelection();
    for (QAction* item : {step->MIFileOpen, step->MIFileEdit, step->MIFileProperties,
                          step->MIFileRemoveFile}) {
        item->setEnabled(selected);
    }
    step->PopMenuFile->popup(step->LvwFileList->viewport()->mapToGlobal(position));
}

void MainWindow::MIFileOpenClick() {
    const QString path = selectedFilePath();
    // With several rows selected, only the topmost one is opened. The same applies to edit and
    // properties below.
    if (!path.isEmpty()) FileShell(m_ui, this).OpenFile(path);
}

void MainWindow::MIFileEditClick() {
    const QString path = selectedFilePath();
    if (!path.isEmpty()) FileShell(m_ui, this).EditWithEditor(path);
}

void MainWindow::MIFilePropertiesClick() {
    const QString path = selectedFilePath();
    if (!path.isEmpty()) FileShell(m_ui, this).ShowFileProperties(path);
}

}  // namespace selvane

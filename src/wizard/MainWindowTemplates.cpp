// Step 4: the two lists of login templates.
#include "wizard/MainWindow.h"

#include "engine/TemplateCheck.h"
#include "store/OptionsModel.h"
#include "store/TemplateIni.h"
#include "wizard/StyleStep.h"
#include "wizard/TemplateFileDialog.h"
#include "wizard/WizardInteraction.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>

namespace selvane {

// Runs once per mode, true for the single-user list and false for the multi-user one, giving each
// page of step 4 its own list model and handlers.
void MainWindow::connectTemplates() {
    for (const bool single : {true, false}) {
        StyleStep::TemplatePage& page = PnlStep4->page(single);
        TemplateList& list = m_templates->forMode(single);
        page.list->setModel(&list);
        page.list->setColumnWidth(TemplateList::NameColumn, 100);
        page.list->header()->setSectionResizeMode(TemplateList::FileColumn,
                                                  QHeaderView::ResizeToContents);

        // Buttons, context-menu actions and double-click all reach the same four handlers, each
        // capturing single so a page only ever acts on its own list.
        connect(page.add, &QPushButton::clicked, this, [this, single] { templateAdd(single); });
        connect(page.edit, &QPushButton::clicked, this, [this, single] { templateEdit(single); });
        connect(page.del, &QPushButton::clicked, this, [this, single] { templateDelete(single); });
        connect(page.preview, &QPushButton::clicked, this,
                [this, single] { templatePreview(single); });
        connect(page.menuAdd, &QAction::triggered, this, [this, single] { templateAdd(single); });
        connect(page.menuEdit, &QAction::triggered, this, [this, single] { templateEdit(single); });
        connect(page.menuPreview, &QAction::triggered, this,
                [this, single] { templatePreview(single); });
        connect(page.menuDelete, &QAction::triggered, this,
                [this, single] { templateDelete(single); });
        connect(page.list, &QAbstractItemView::doubleClicked, this,
                [this, single] { templateEdit(single); });

        // The chosen row of the list and the selected row of the view are one.
        QTreeView* view = page.list;
        // View to list: an invalid current index, as after the selection is cleared, leaves the
        // list's chosen row as it is.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, &list,
                [&list](const QModelIndex& current) {
                    if (current.isValid()) list.setSelectedRow(current.row());
                });
        // List to view: a negative row clears the selection. Otherwise the row is made current and
        // selected only when the view does not already show it so, which keeps a change that came
        // from the view from being pushed back into it.
        auto showChosen = [view, &list](int row) {
            if (row < 0) {
                view->selectionModel()->clearSelection();
                return;
            }
            const QModelIndex index = list.index(row, 0);
            if (view->selectionModel()->currentIndex().row() != row ||
                !view->selectionModel()->isRowSelected(row)) {
                view->selectionModel()->setCurrentIndex(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        };
        connect(&list, &TemplateList::selectedRowChanged, view, showChosen);
        // Brings the view in line with the row the list has already chosen.
        showChosen(list.selectedRow());
    }

    // Only the list of the current password mode shows.
    auto followMode = [this] { PnlStep4->showMode(m_options->lock().SingleMode); };
    // Runs on every change of the options and once now, so switching the password mode switches
    // the list shown.
    connect(m_options, &OptionsModel::changed, this, followMode);
    followMode();
}

void MainWindow::templateAdd(bool singleMode) {
    TemplateFileDialog& dialog = *TemplateFile;
    dialog.prepare(singleMode ? QStringLiteral("Add login file template for single-user protection")
                              : QStringLiteral("Add login file template for multi-user protection"),
                   QString(), QString());
    if (m_ui.execDialog(dialog) != QDialog::Accepted) return;
    TemplateList& list = m_templates->forMode(singleMode);
    // addTemplate is handed m_ui to report for itself; the list gets focus only when the entry was
    // added.
    if (list.addTemplate(dialog.EditName->text(), dialog.EditFile->text(), m_ui)) {
        PnlStep4->page(singleMode).list->setFocus();
    }
}

void MainWindow::templateEdit(bool singleMode) {
    TemplateList& list = m_templates->forMode(singleMode);
    const int row = list.selectedRow();
    // With no chosen row there is nothing to edit, and the dialog is not shown.
    if (row < 0) return;
    TemplateFileDialog& dialog = *TemplateFile;
    // Copied before the dialog runs, so the dialog starts from the row's current name and file.
    const TemplateEntry entry = list.entries().at(row);
    dialog.prepare(singleMode
                       ? QStringLiteral("Edit login file template for single-user protection")
                       : QStringLiteral("Edit login file template for multi-user protection"),
                   entry.name, entry.file);
    if (m_ui.execDialog(dialog) != QDialog::Accepted) return;
    list.editTemplate(row, dialog.EditName->text(), dialog.EditFile->text(), m_ui);
}

void MainWindow::templateDelete(bool singleMode) {
    m_templates->forMode(singleMode).removeSelected(m_ui);
}

void MainWindow::templatePreview(bool singleMode) {
    TemplateList& list = m_templates->forMode(singleMode);
    const QString path = list.selectedTemplatePath();
    // An empty path, as when no row is chosen, opens nothing.
    if (path.isEmpty()) return;
    m_ui.openUrl(QUrl::fromLocalFile(path));
}

// Returns the chosen template's path when it passes the check for the mode, and an empty string
// otherwise, which keeps BtnNextClick on step 4. A failing template with no chosen row is only
// reported. With a row, the user may pick another file for it, keeping its name.
QString MainWindow::checkedTemplate(bool singleMode) {
    TemplateList& list = m_templates->forMode(singleMode);
    const QString path = list.selectedTemplatePath();
    const Result<void> checked =
        CheckLoginTemplateFile(path, singleMode ? LockMode::Single : LockMode::MultiUser);
    if (checked) return path;
    const int row = list.selectedRow();
    if (row < 0) {
        m_ui.notify(MessageIcon::Error, checked.errorMessage());
        return {};
    }
    const QString question = checked.errorMessage() +
                             QStringLiteral("\r\n\r\nDo you want to choose another file for the template \"") +
                             list.entries().at(row).name + QStringLiteral("\"?");
    if (m_ui.notify(MessageIcon::Error, question, MessageButtons::YesNo) != Reply::Yes) return {};
    const QString chosen = m_ui.openFileName(this, QStringLiteral("Select Template File"),
                                             QStringLiteral("HTML files (*.htm *.html);;All files (*)"));
    if (chosen.isEmpty()) return {};
    if (!list.editTemplate(row, list.entries().at(row).name, chosen, m_ui)) return {};
    // The new file goes through checkedTemplatePath for a fresh check; the path just picked is not
    // simply returned.
    return m_templates->checkedTemplatePath(singleMode, m_ui);
}

}  // namespace selvane

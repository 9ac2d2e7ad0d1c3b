/*
 * Builds the panel for extra passwords: an "Add more passwords" box over a table of the rows in an
 * ExtraPasswords model, with buttons to add, delete, export, import and clear them. The options
 * model is where the passwords live. refresh copies its MorePasswords flag and password list into
 * the box, the panel's visibility and the rows, at construction and on each changed signal. The
 * button handlers change the rows and then write them back through storeRows. refresh compares
 * lists before replacing anything, so rows that already match the options are left as they are.
 */
#include "wizard/MorePasswordsPanel.h"

#include "lists/ExtraPasswords.h"
#include "store/OptionsModel.h"
#include "wizard/PasswordDialog.h"
#include "wizard/WizardInteraction.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace selvane {

namespace {

QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

MorePasswordsPanel::MorePasswordsPanel(OptionsModel& options, WizardInteraction& ui,
                                       QWidget* parent)
    : QWidget(parent), m_options(options), m_ui(ui), m_passwords(new ExtraPasswords(this)) {
    setObjectName(QStringLiteral("MorePasswordsPanel"));
    ChkAddMorePasswords = new QCheckBox(QStringLiteral("Add more passwords ... "), this);
    ChkAddMorePasswords->setObjectName(QStringLiteral("ChkAddMorePasswords"));

    PnlMorePasswords = new QWidget(this);
    PnlMorePasswords->setObjectName(QStringLiteral("PnlMorePasswords"));
    LvwMorePasswords = new QTableView(PnlMorePasswords);
    LvwMorePasswords->setObjectName(QStringLiteral("LvwMorePasswords"));
    LvwMorePasswords->setModel(m_passwords);
    LvwMorePasswords->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvwMorePasswords->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvwMorePasswords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvwMorePasswords->setShowGrid(true);
    LvwMorePasswords->setWordWrap(false);
    LvwMorePasswords->verticalHeader()->hide();
    // Each row is the font's height plus 4 pixels.
    LvwMorePasswords->verticalHeader()->setDefaultSectionSize(
        LvwMorePasswords->fontMetrics().height() + 4);
    LvwMorePasswords->horizontalHeader()->setHighlightSections(false);
    LvwMorePasswords->horizontalHeader()->setStretchLastSection(true);
    LvwMorePasswords->setColumnWidth(ExtraPasswords::PasswordColumn, 100);
    LvwMorePasswords->setColumnWidth(ExtraPasswords::DescriptionColumn, 120);

    BtnAddMore = makeButton(QStringLiteral("BtnAddMore"), QStringLiteral("Add"), PnlMorePasswords);
    BtnDelMore = makeButton(QStringLiteral("BtnDelMore"), QStringLiteral("Delete"), PnlMorePasswords);
    BtnExportMore =
        makeButton(QStringLiteral("BtnExportMore"), QStringLiteral("Export"), PnlMorePasswords);
    BtnImportMore =
        makeButton(QStringLiteral("BtnImportMore"), QStringLiteral("Import"), PnlMorePasswords);
    BtnClearMore = makeButton(QStringLiteral("BtnClearMore"), QStringLiteral("Clear"), PnlMorePasswords);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {BtnAddMore, BtnDelMore, BtnExportMore, BtnImportMore, BtnClearMore}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* panel = new QHBoxLayout(PnlMorePasswords);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(LvwMorePasswords, 1);
    panel->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ChkAddMorePasswords);
    layout->addWidget(PnlMorePasswords, 1);

    // One dialog is made here and reused; BtnAddMoreClick resets it before each use.
    FormPassword = new PasswordDialog(this);

    connect(ChkAddMorePasswords, &QCheckBox::clicked, this,
            &MorePasswordsPanel::ChkAddMorePasswordsClick);
    connect(BtnAddMore, &QPushButton::clicked, this, &MorePasswordsPanel::BtnAddMoreClick);
    connect(BtnDelMore, &QPushButton::clicked, this, &MorePasswordsPanel::BtnDelMoreClick);
    connect(BtnClearMore, &QPushButton::clicked, this, &MorePasswordsPanel::BtnClearMoreClick);
    connect(BtnExportMore, &QPushButton::clicked, this, &MorePasswordsPanel::BtnExportMoreClick);
    connect(BtnImportMore, &QPushButton::clicked, this, &MorePasswordsPanel::BtnImportMoreClick);
    connect(&m_options, &OptionsModel::changed, this, &MorePasswordsPanel::refresh);
    // Run once so the panel starts in line with the options it was given.
    refresh();
}

void MorePasswordsPanel::refresh() {
    const LockSettings& lock = m_options.lock();
    ChkAddMorePasswords->setChecked(lock.MorePasswords);
    PnlMorePasswords->setVisible(lock.MorePasswords);
    // Loaded options bring their own passwords; the rows keep their sorted
    // order, so only a list that differs as a whole replaces them.
    ExtraPasswordList sortedLoaded;
    {
        // A throwaway ExtraPasswords puts the loaded list into the order the model keeps, so the
        // comparison below is between lists ordered alike and does not fail on order alone.
        ExtraPasswords probe;
        probe.setEntries(lock.ExtraPasswords);
        sortedLoaded = probe.entries();
    }
    if (sortedLoaded != m_passwords->entries()) m_passwords->setEntries(lock.ExtraPasswords);
}

void MorePasswordsPanel::storeRows(bool projectChange) {
    const ExtraPasswordList rows = m_passwords->entries();
    auto store = [&rows](OptionSettings& o) { o.lock.ExtraPasswords = rows; };
    if (projectChange) {
        m_options.edit(store);
    } else {
        m_options.adjust(store);
    }
}

void MorePasswordsPanel::ChkAddMorePasswordsClick() {
    const bool more = ChkAddMorePasswords->isChecked();
    // Only the option is written here; the box and the panel's visibility are set again by
    // refresh.
    m_options.edit([more](OptionSettings& o) { o.lock.MorePasswords = more; });
}

void MorePasswordsPanel::BtnAddMoreClick() {
    FormPassword->reset();
    if (m_ui.execDialog(*FormPassword) != QDialog::Accepted) return;
    // add also receives the single password and m_ui; when it refuses the entry, nothing is
    // stored.
    if (!m_passwords->add(FormPassword->password(), FormPassword->description(),
                          m_options.lock().SinglePassword, m_ui)) {
        return;
    }
    storeRows(true);
}

void MorePasswordsPanel::BtnDelMoreClick() {
    QList<int> rows;
    // Every selected row goes to removeEntries in one call; with nothing selected the list is
    // empty and the rows are still stored.
    for (const QModelIndex& index : LvwMorePasswords->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    m_passwords->removeEntries(rows);
    storeRows(true);
}

void MorePasswordsPanel::BtnClearMoreClick() {
    const Reply reply =
        m_ui.message(MessageIcon::Information, QStringLiteral("Confirm"),
                     QStringLiteral("Are you sure you want to clear all passwords?"),
                     MessageButtons::YesNoCancel);
    // Only Yes clears; No and Cancel both leave the rows. Clearing is stored without counting as a
    // change of the project.
    if (reply != Reply::Yes) return;
    m_passwords->clear();
    storeRows(false);
}

void MorePasswordsPanel::BtnExportMoreClick() {
    const QString path =
        m_ui.saveFileName(this, QStringLiteral("Export passwords"),
                          QStringLiteral("Password list files (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty()) return;
    // Export writes the rows to the file and leaves the options as they are.
    const Result<void> written = m_passwords->exportCsv(path);
    if (!written) {
        m_ui.notify(MessageIcon::Error, written.errorMessage());
    }
}

void MorePasswordsPanel::BtnImportMoreClick() {
    const QString path = m_ui.openFileName(this, QStringLiteral("Import passwords"),
                                           QStringLiteral("User list files (*.csv)"));
    if (path.isEmpty()) return;
    // A path that does not exist imports nothing; an edit that sets no field is made instead.
    if (!QFileInfo::exists(path)) {
        m_options.edit([](OptionSettings&) {});
        return;
    }
    const Result<int> read = m_passwords->importCsv(path);
    if (!read) {
        m_ui.notify(MessageIcon::Error, read.errorMessage());
    }
    // Runs after a failed read as well as after a good one, so whatever rows the model holds end
    // up in the options.
    storeRows(true);
}

}  // namespace selvane

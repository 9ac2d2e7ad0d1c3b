/*
 * Builds a fixed-size dialog that collects a template name and a template file path, with a Browse
 * button that fills the path through WizardInteraction. The caller runs prepare() with the caption
 * and starting texts before each showing. updateOk() enables OK only while both edits hold
 * non-blank text; it runs after construction, after prepare() and on every text change of either
 * edit. OK and Cancel map straight onto accept and reject.
 */
#include "wizard/TemplateFileDialog.h"

#include "wizard/StepCommon.h"

#include "wizard/WizardInteraction.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvane {

TemplateFileDialog::TemplateFileDialog(WizardInteraction& ui, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("TFormTemplateFile"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    LblName = new QLabel(QStringLiteral("Template Name:"), this);
    LblName->setObjectName(QStringLiteral("LblName"));
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    LblFile = new QLabel(QStringLiteral("Select Template File:"), this);
    LblFile->setObjectName(QStringLiteral("LblFile"));
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    EditFile->setMinimumWidth(320);
    BtnBrowse = new QPushButton(QStringLiteral("Browse"), this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    // Without this, a focused Browse could act as the default button and take Enter. OK alone is
    // the default, so Enter accepts the dialog.
    BtnBrowse->setAutoDefault(false);
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    LblName->setBuddy(EditName);
    LblFile->setBuddy(EditFile);

    connect(EditName, &QLineEdit::textChanged, this, &TemplateFileDialog::updateOk);
    connect(EditFile, &QLineEdit::textChanged, this, &TemplateFileDialog::updateOk);
    connect(BtnBrowse, &QPushButton::clicked, this, &TemplateFileDialog::BtnBrowseClick);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(LblName, 0, 0, 1, 2);
    grid->addWidget(EditName, 1, 0);
    grid->addWidget(LblFile, 2, 0, 1, 2);
    grid->addWidget(EditFile, 3, 0);
    grid->addWidget(BtnBrowse, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    focusOnShow(this, EditName);
    // Both edits start empty, so this first check leaves OK disabled until prepare() or typing
    // fills them.
    updateOk();
}

void TemplateFileDialog::prepare(const QString& caption, const QString& name,
                                const QString& file) {
    setWindowTitle(caption);
    EditName->setText(name);
    EditFile->setText(file);
    updateOk();
}

void TemplateFileDialog::updateOk() {
    // Texts are trimmed, so a name or path of only spaces counts as empty. For example, a name of
    // three blanks keeps OK off.
    BtnOk->setEnabled(!EditName->text().trimmed().isEmpty() &&
                      !EditFile->text().trimmed().isEmpty());
}

void TemplateFileDialog::BtnBrowseClick() {
    const QString chosen = m_ui.openFileName(
        this, QStringLiteral("Select Template File"),
        QStringLiteral("HTML files (*.htm *.html);;All files (*)"));
    // An empty result leaves the current path as it was. A chosen path is shown with the
    // platform's separators, and setText fires textChanged, so updateOk runs again.
    if (!chosen.isEmpty()) EditFile->setText(QDir::toNativeSeparators(chosen));
}

}  // namespace selvane

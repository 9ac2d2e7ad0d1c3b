/*
 * Asks for a folder whose HTML files are to be added and whether its sub-folders count. OK checks
 * the typed folder with checkScanFolder, adds it to the drop-down history and accepts; the caller
 * then reads folder() and includeSubFolders(). The history lives in the combo box's items, so it
 * lasts as long as this dialog object.
 */
#include "wizard/AddFolderDialog.h"

#include "lists/ScanFolder.h"
#include "wizard/StepCommon.h"
#include "wizard/WizardInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvane {

AddFolderDialog::AddFolderDialog(WizardInteraction& ui, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("TFormAddFolder"));
    setWindowTitle(QStringLiteral("Add folder"));
    // A fixed-size dialog with title, system menu and close button, without minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    LblFolder =
        new QLabel(QStringLiteral("Add all html files under this folder to the file list:"), this);
    LblFolder->setObjectName(QStringLiteral("LblFolder"));
    ChkIncludeSubFolder = new QCheckBox(QStringLiteral("Include sub folders"), this);
    ChkIncludeSubFolder->setObjectName(QStringLiteral("ChkIncludeSubFolder"));
    ChkIncludeSubFolder->setChecked(true);
    CmbFolder = new QComboBox(this);
    CmbFolder->setObjectName(QStringLiteral("CmbFolder"));
    CmbFolder->setEditable(true);
    // Only OK adds to the history, and it keeps the text as typed.
    CmbFolder->setInsertPolicy(QComboBox::NoInsert);
    // The field starts at the process's current folder, shown with native separators.
    CmbFolder->setEditText(QDir::toNativeSeparators(QDir::currentPath()));
    CmbFolder->setMinimumWidth(320);
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    BtnBrowse = new QPushButton(QStringLiteral("Browse"), this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    BtnBrowse->setToolTip(QStringLiteral("Browse for folder"));
    // With auto-default off, Enter in the folder field goes to OK rather than Browse.
    BtnBrowse->setAutoDefault(false);

    connect(BtnOK, &QPushButton::clicked, this, &AddFolderDialog::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnBrowse, &QPushButton::clicked, this, &AddFolderDialog::BtnBrowseClick);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(CmbFolder, 1);
    folderRow->addWidget(BtnBrowse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ChkIncludeSubFolder);
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblFolder);
    layout->addLayout(folderRow);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);

    // Typing goes into the folder field at once, and Enter adds what was typed.
    setTabChain({CmbFolder, BtnBrowse, ChkIncludeSubFolder, BtnOK, BtnCancel});
    focusOnShow(this, CmbFolder);
}

QString AddFolderDialog::folder() const {
    // Returns the text as typed, whether or not it is in the history.
    return CmbFolder->currentText();
}

bool AddFolderDialog::includeSubFolders() const {
    return ChkIncludeSubFolder->isChecked();
}

void AddFolderDialog::BtnOKClick() {
    const QString text = CmbFolder->currentText();
    // When the check fails the dialog stays open with the text unchanged.
    if (!checkScanFolder(text, m_ui)) return;
    // The same folder in another letter case is not listed twice.
    if (CmbFolder->findText(text, Qt::MatchFixedString) < 0) CmbFolder->addItem(text);
    // Setting the text again leaves the field showing exactly the accepted text, whatever item the
    // combo box made current.
    CmbFolder->setEditText(text);
    accept();
}

void AddFolderDialog::BtnBrowseClick() {
    const QString picked = m_ui.existingFolder(this, QStringLiteral("Add folder"));
    // An empty result means the browse was cancelled, and the typed text is kept.
    if (!picked.isEmpty()) CmbFolder->setEditText(QDir::toNativeSeparators(picked));
}

}  // namespace selvane

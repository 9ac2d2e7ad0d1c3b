/*
 * Builds step 5: the choice between writing in place or into a folder, the public file patterns,
 * the Lock/Un-lock button with its weak password warning, and the list of files the last job
 * handled with its tools and context menu. showLockPath, showPublicFiles and showWeakPasswords
 * each store or set their input and then call updateVisibility. updateVisibility works out from
 * m_lockPath, m_publicFilesApply and the warning text which of these controls are seen. The
 * constructor only builds and lays out widgets; it connects nothing and fills no list.
 */
#include "wizard/FinishStep.h"

#include "wizard/StepCommon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace selvane {

// The constructor does not call updateVisibility, so the flags take effect only once one of the
// show methods runs.
FinishStep::FinishStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep5"), LblStep5Logo, QStringLiteral("LblStep5Logo"),
        QStringLiteral("Last Step"), LblStep5Content, QStringLiteral("LblStep5Content"),
        QStringLiteral("Click \"Lock\" button to password protect html files, the locked files "
                       "will be listed in the file list."));

    RdoLockInPlace =
        new QRadioButton(QStringLiteral("Lock in place (keep backups beside the pages)"), this);
    RdoLockInPlace->setObjectName(QStringLiteral("RdoLockInPlace"));
    // In place is the default; the two radio buttons share a parent, so they are auto-exclusive
    // without a button group.
    RdoLockInPlace->setChecked(true);
    RdoLockIntoFolder = new QRadioButton(QStringLiteral("Lock into folder:"), this);
    RdoLockIntoFolder->setObjectName(QStringLiteral("RdoLockIntoFolder"));
    EdtOutputFolder = new QLineEdit(this);
    EdtOutputFolder->setObjectName(QStringLiteral("EdtOutputFolder"));
    EdtOutputFolder->setToolTip(QStringLiteral(
        "The pages are read, never written; this folder gets the locked pages and every other "
        "file of their folders, ready to upload"));
    BtnOutputFolder = new QToolButton(this);
    BtnOutputFolder->setObjectName(QStringLiteral("BtnOutputFolder"));
    BtnOutputFolder->setText(QStringLiteral("..."));
    BtnOutputFolder->setToolTip(QStringLiteral("Choose the folder to lock into"));

    LblPublicFiles = makeLabel(
        QStringLiteral("With Strong (AES-256) encryption, \"Lock into folder\" also encrypts the site's "
                       "other files (images, style sheets, documents, data); locking in place leaves "
                       "them as they are. Public files, copied as they are (one pattern a line, "
                       "e.g. robots.txt or images/logo.*):"),
        QStringLiteral("LblPublicFiles"), this);
    LblPublicFiles->setWordWrap(true);
    MemoPublicFiles = new QPlainTextEdit(this);
    MemoPublicFiles->setObjectName(QStringLiteral("MemoPublicFiles"));
    MemoPublicFiles->setAccessibleName(QStringLiteral("Public files"));
    // Tab moves focus out of the box instead of typing a tab into a pattern.
    MemoPublicFiles->setTabChangesFocus(true);
    // Capped at four text lines plus 12 pixels; a longer list scrolls.
    MemoPublicFiles->setMaximumHeight(MemoPublicFiles->fontMetrics().lineSpacing() * 4 + 12);
    LblPublicFiles->setBuddy(MemoPublicFiles);

    BtnCreate = new QPushButton(QStringLiteral("Lock"), this);
    BtnCreate->setObjectName(QStringLiteral("BtnCreate"));
    BtnCreate->setToolTip(QStringLiteral("Lock html files"));
    BtnCreate->setMinimumWidth(BtnCreate->fontMetrics().averageCharWidth() * 16);
    // Starts empty and hidden, which is what updateVisibility decides for an empty warning.
    LblWeakPassword = makeLabel(QString(), QStringLiteral("LblWeakPassword"), this);
    LblWeakPassword->setWordWrap(true);
    LblWeakPassword->setStyleSheet(QStringLiteral("color: #b00020;"));
    LblWeakPassword->hide();
    LblLockedView = makeLabel(QStringLiteral("Locked files, double-click the file to open it and "
                                             "test password protection."),
                              QStringLiteral("LblLockedView"), this);
    LblLockedView->setWordWrap(true);
    auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolTip(hint);
        return button;
    };
    TbnShow = tool("TbnShow", QStringLiteral("Test"), QStringLiteral("Open selected file"));
    TbnEdit = tool("TbnEdit", QStringLiteral("Edit"), QStringLiteral("Edit Selected file"));
    TbnRestore =
        tool("TbnRestore", QStringLiteral("Unlock"), QStringLiteral("Un-lock selected file"));
    TbnRestoreAll =
        tool("TbnRestoreAll", QStringLiteral("Unlock all"), QStringLiteral("Un-lock all files"));

    LvwFileShow = new QTreeWidget(this);
    LvwFileShow->setObjectName(QStringLiteral("LvwFileShow"));
    // The same three columns as the step 1 list, with fixed widths for name and path and the size
    // column stretched to the edge.
    LvwFileShow->setColumnCount(3);
    LvwFileShow->setHeaderLabels(
        {QStringLiteral("FileName"), QStringLiteral("Path"), QStringLiteral("Size")});
    LvwFileShow->setRootIsDecorated(false);
    // One row at a time, unlike the step 1 list, which allows several.
    LvwFileShow->setSelectionMode(QAbstractItemView::SingleSelection);
    LvwFileShow->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvwFileShow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvwFileShow->setContextMenuPolicy(Qt::CustomContextMenu);
    LvwFileShow->setColumnWidth(0, 100);
    LvwFileShow->setColumnWidth(1, 240);
    LvwFileShow->header()->setStretchLastSection(true);
    // Room for a screenful of rows, not two.
    LvwFileShow->setMinimumHeight(LvwFileShow->fontMetrics().lineSpacing() * 10);

    PopupMenuLockedFile = new QMenu(this);
    PopupMenuLockedFile->setObjectName(QStringLiteral("PopupMenuLockedFile"));
    // Adds a named action to PopupMenuLockedFile, so the order of these calls is the order of the
    // menu.
    auto item = [this](const char* name, const QString& text) {
        QAction* action = PopupMenuLockedFile->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    MILockedOpen = item("MILockedOpen", QStringLiteral("Test"));
    MILockedEdit = item("MILockedEdit", QStringLiteral("Edit"));
    MILockedProperties = item("MILockedProperties", QStringLiteral("Properties ..."));
    PopupMenuLockedFile->addSeparator();
    MILockedRestore = item("MILockedRestore", QStringLiteral("Un-lock selected file"));
    MILockedRestoreallfiles =
        item("MILockedRestoreallfiles", QStringLiteral("Un-lock all files"));
    PopupMenuLockedFile->addSeparator();
    MILockedCancel = item("MILockedCancel", QStringLiteral("Cancel"));

    // The warning takes the spare width beside the button; in the view row, the label takes it
    // ahead of the four tool buttons.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(BtnCreate);
    buttonRow->addWidget(LblWeakPassword, 1);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(LblLockedView, 1);
    viewRow->addWidget(TbnShow);
    viewRow->addWidget(TbnEdit);
    viewRow->addWidget(TbnRestore);
    viewRow->addWidget(TbnRestoreAll);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(RdoLockIntoFolder);
    folderRow->addWidget(EdtOutputFolder, 1);
    folderRow->addWidget(BtnOutputFolder);
    // Top to bottom: the output choice, the public files, the button row, the file list (the only
    // part given spare height), then the tools.
    body->addWidget(RdoLockInPlace);
    body->addLayout(folderRow);
    body->addWidget(LblPublicFiles);
    body->addWidget(MemoPublicFiles);
    body->addLayout(buttonRow);
    LockedViewArea = new QVBoxLayout;
    LockedViewArea->addWidget(LvwFileShow, 1);
    body->addLayout(LockedViewArea, 1);
    body->addLayout(viewRow);
}

QStringList FinishStep::publicFiles() const {
    QStringList patterns;
    // Splits on line feeds and trims each line, so "  robots.txt \n\nimages/logo.*" yields two
    // patterns: "robots.txt" and "images/logo.*".
    for (const QString& line : MemoPublicFiles->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty()) patterns.append(line.trimmed());
    }
    return patterns;
}

void FinishStep::setPublicFiles(const QStringList& patterns) {
    // Writes one pattern a line; reading back through publicFiles gives the same list, less any
    // blank entries and with each entry trimmed.
    MemoPublicFiles->setPlainText(patterns.join(u'\n'));
}

void FinishStep::showLockPath(bool lockPath) {
    if (lockPath) {
        BtnCreate->setText(QStringLiteral("Lock"));
        BtnCreate->setToolTip(QStringLiteral("Lock html files"));
        LblStep5Content->setText(QStringLiteral(
            "Press \"Lock\" button to password protect html files, the locked files will be listed "
            "in the file list."));
        LblLockedView->setText(QStringLiteral(
            "Locked files, double-click the file to open it and test password protection."));
    } else {
        BtnCreate->setText(QStringLiteral("Un-lock"));
        BtnCreate->setToolTip(QStringLiteral("Un-lock from backup copy"));
        LblStep5Content->setText(QStringLiteral(
            "Press \"Un-lock\" button to un-lock from backup copy, the un-locked files will be "
            "listed in the file list."));
        LblLockedView->setText(QStringLiteral("Un-locked files, right click to get more options."));
    }
    // The un-lock tools and menu items serve the lock path only; they are disabled and hidden on
    // the other path.
    TbnRestore->setEnabled(lockPath);
    TbnRestoreAll->setEnabled(lockPath);
    // m_lockPath has to be stored before updateVisibility, which reads it.
    m_lockPath = lockPath;
    updateVisibility();
    MILockedRestore->setVisible(lockPath);
    MILockedRestoreallfiles->setVisible(lockPath);
}

void FinishStep::showPublicFiles(bool apply) {
    // Only the flag is stored; the patterns show when it is true and the lock path is chosen.
    m_publicFilesApply = apply;
    updateVisibility();
}

void FinishStep::showWeakPasswords(const QString& warning) {
    // An empty warning hides the label; any other text shows it, but only on the lock path.
    LblWeakPassword->setText(warning);
    updateVisibility();
}

void FinishStep::updateVisibility() {
    // The output choice exists on the lock path only.
    for (QWidget* target : std::initializer_list<QWidget*>{RdoLockInPlace, RdoLockIntoFolder, EdtOutputFolder,
                                                            BtnOutputFolder}) {
        target->setVisible(m_lockPath);
    }
    // Example: on the lock path with apply false, the patterns are hidden; on the un-lock path
    // they are hidden whatever apply says.
    LblPublicFiles->setVisible(m_lockPath && m_publicFilesApply);
    MemoPublicFiles->setVisible(m_lockPath && m_publicFilesApply);
    LblWeakPassword->setVisible(m_lockPath && !LblWeakPassword->text().isEmpty());
}

}  // namespace selvane

/*
 * Builds step 1 of the wizard: a tool row over a flat, multi-column list of pages, then the choice
 * between locking and un-locking, the backup check box and a warning. It only creates, names and
 * lays out the widgets. It sets no model on the list, connects no signal and never pops up the
 * menu; all of that goes through the public members. Every widget and action gets an object name,
 * so each can be found by name.
 */
#include "wizard/FilesStep.h"

#include "wizard/StepCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvane {

FilesStep::FilesStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep1"), LblStep1Logo, QStringLiteral("LblStep1Logo"),
        QStringLiteral("Step 1"), LblStep1Content, QStringLiteral("LblStep1Content"),
        QStringLiteral("Please select html files to lock or un-lock from backup copies."));

    // Lock is the default path; the button group makes the two buttons one exclusive choice.
    RdoProtect = new QRadioButton(QStringLiteral("&Lock html files."), this);
    RdoProtect->setObjectName(QStringLiteral("RdoProtect"));
    RdoProtect->setChecked(true);
    RdoRestore = new QRadioButton(QStringLiteral("&Un-lock from backup copy."), this);
    RdoRestore->setObjectName(QStringLiteral("RdoRestore"));
    auto* paths = new QButtonGroup(this);
    paths->addButton(RdoProtect);
    paths->addButton(RdoRestore);

    ChkBackupFile =
        new QCheckBox(QStringLiteral("Backup &files as *.PreLock at the same directory."), this);
    ChkBackupFile->setObjectName(QStringLiteral("ChkBackupFile"));
    // Backups stay on unless the user clears the box.
    ChkBackupFile->setChecked(true);

    LblStep1Recom = makeLabel(QStringLiteral("We strongly recommend that you perform a full backup "
                                             "of your web design files before attempting to "
                                             "protect them."),
                              QStringLiteral("LblStep1Recom"), this);
    LblStep1Recom->setWordWrap(true);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(RdoProtect);
    pathRow->addSpacing(16);
    pathRow->addWidget(RdoRestore);
    pathRow->addStretch(1);

    // Builds one flat (auto-raise) tool button with its object name, text and tool tip; it is
    // parented to the step, so Qt deletes it with the step.
    auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolTip(hint);
        button->setAutoRaise(true);
        return button;
    };
    TbnAddFile = tool("TbnAddFile", QStringLiteral("Add file"),
                      QStringLiteral("Add file to the file list."));
    TbnAddFolder = tool("TbnAddFolder", QStringLiteral("Add folder"),
                        QStringLiteral("Add all html files in folder to the file list."));
    TbnDelFile = tool("TbnDelFile", QStringLiteral("Remove file"),
                      QStringLiteral("Remove selected file from the file list."));
    TbnDelAll = tool("TbnDelAll", QStringLiteral("Remove all"),
                     QStringLiteral("Remove all files from the file list."));
    TbnSaveFileList = tool("TbnSaveFileList", QStringLiteral("Save list"),
                           QStringLiteral("Save file list to a text file."));
    TbnLoadFileList = tool("TbnLoadFileList", QStringLiteral("Load list"),
                           QStringLiteral("Load file list from a text file."));
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    // The buttons go into the row left to right in the order listed, and the stretch after them
    // keeps them packed at the left.
    for (QToolButton* button :
         {TbnAddFile, TbnAddFolder, TbnDelFile, TbnDelAll, TbnSaveFileList, TbnLoadFileList}) {
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);

    // With no root decoration and no expansion, the tree view acts as a flat list with columns.
    LvwFileList = new QTreeView(this);
    LvwFileList->setObjectName(QStringLiteral("LvwFileList"));
    LvwFileList->setRootIsDecorated(false);
    LvwFileList->setItemsExpandable(false);
    // Extended selection lets several rows be picked at once, whole rows at a time.
    LvwFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvwFileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no edit triggers, no cell can be changed in place.
    LvwFileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // CustomContextMenu makes the view emit customContextMenuRequested instead of opening a menu
    // of its own; nothing here pops up PopMenuFile.
    LvwFileList->setContextMenuPolicy(Qt::CustomContextMenu);
    LvwFileList->header()->setStretchLastSection(true);

    PopMenuFile = new QMenu(this);
    PopMenuFile->setObjectName(QStringLiteral("PopMenuFile"));
    // Adds a named action to PopMenuFile, so the order of these calls is the order of the menu.
    auto item = [this](const char* name, const QString& text) {
        QAction* action = PopMenuFile->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    // The blanks widen the menu.
    MIFileOpen = item("MIFileOpen", QStringLiteral("Open") + QString(29, u' '));
    MIFileEdit = item("MIFileEdit", QStringLiteral("Edit"));
    MIFileProperties = item("MIFileProperties", QStringLiteral("Properties ..."));
    PopMenuFile->addSeparator();
    MIFileAddFile = item("MIFileAddFile", QStringLiteral("Add file"));
    MIFileAddFolder = item("MIFileAddFolder", QStringLiteral("Add folder"));
    MIFileRemoveFile = item("MIFileRemoveFile", QStringLiteral("Remove file"));
    MIFileRemoveAll = item("MIFileRemoveAll", QStringLiteral("Remove all files"));
    PopMenuFile->addSeparator();
    MIFileSaveFileList = item("MIFileSaveFileList", QStringLiteral("Save file list"));
    MIFileLoadFileList = item("MIFileLoadFileList", QStringLiteral("Load file list"));
    PopMenuFile->addSeparator();
    MIFileCancel = item("MIFileCancel", QStringLiteral("Cancel"));

    // The tool row and the list share one layout, kept in FileListArea. The list takes that
    // layout's spare height, and the whole area takes the body's spare height ahead of the radio
    // row, the check box and the warning.
    FileListArea = new QVBoxLayout;
    FileListArea->setSpacing(2);
    FileListArea->addLayout(toolbar);
    FileListArea->addWidget(LvwFileList, 1);
    body->addLayout(FileListArea, 1);
    body->addLayout(pathRow);
    body->addWidget(ChkBackupFile);
    body->addWidget(LblStep1Recom);

    // Tab runs through the tool row left to right, then the list, then the path and backup
    // controls; the labels are left out.
    setTabChain({TbnAddFile, TbnAddFolder, TbnDelFile, TbnDelAll, TbnSaveFileList, TbnLoadFileList,
                 LvwFileList, RdoProtect, RdoRestore, ChkBackupFile});
}

}  // namespace selvane

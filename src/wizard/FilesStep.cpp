#include "wizard/FilesStep.h"

#include "wizard/StepCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvane {

FilesStep::FilesStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep1"), LblStep1Logo, QStringLiteral("LblStep1Logo"),
        QStringLiteral("Step 1"), LblStep1Content, QStringLiteral("LblStep1Content"),
        QStringLiteral("Please select html files to lock or un-lock from backup copies."));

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

    FileListArea = new QVBoxLayout;
    body->addLayout(FileListArea, 1);
    body->addLayout(pathRow);
    body->addWidget(ChkBackupFile);
    body->addWidget(LblStep1Recom);
}

}  // namespace selvane

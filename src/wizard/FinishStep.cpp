#include "wizard/FinishStep.h"

#include "wizard/StepCommon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace selvane {

FinishStep::FinishStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep5"), LblStep5Logo, QStringLiteral("LblStep5Logo"),
        QStringLiteral("Last Step"), LblStep5Content, QStringLiteral("LblStep5Content"),
        QStringLiteral("Click \"Lock\" button to password protect html files, the locked files "
                       "will be listed in the file list."));

    BtnCreate = new QPushButton(QStringLiteral("Lock"), this);
    BtnCreate->setObjectName(QStringLiteral("BtnCreate"));
    BtnCreate->setToolTip(QStringLiteral("Lock html files"));
    BtnCreate->setMinimumWidth(BtnCreate->fontMetrics().averageCharWidth() * 16);
    LblLockedView = makeLabel(QStringLiteral("Locked files, double-click the file to open it and "
                                             "test password protection."),
                              QStringLiteral("LblLockedView"), this);
    LblLockedView->setWordWrap(true);
    TbnRestore = new QToolButton(this);
    TbnRestore->setObjectName(QStringLiteral("TbnRestore"));
    TbnRestore->setText(QStringLiteral("Un-lock"));
    TbnRestoreAll = new QToolButton(this);
    TbnRestoreAll->setObjectName(QStringLiteral("TbnRestoreAll"));
    TbnRestoreAll->setText(QStringLiteral("Un-lock All"));

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(BtnCreate);
    buttonRow->addStretch(1);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(LblLockedView, 1);
    viewRow->addWidget(TbnRestore);
    viewRow->addWidget(TbnRestoreAll);

    body->addLayout(buttonRow);
    body->addLayout(viewRow);
    LockedViewArea = new QVBoxLayout;
    body->addLayout(LockedViewArea, 1);
    body->addStretch(1);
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
    TbnRestore->setEnabled(lockPath);
    TbnRestoreAll->setEnabled(lockPath);
}

}  // namespace selvane

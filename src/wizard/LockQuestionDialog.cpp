/*
 * Builds the question asked when a page was locked before. The constructor lays out the path
 * label, two exclusive choices, the "apply to all" box and OK/Cancel, then calls prepare with an
 * empty path so the dialog starts with its default answers. The same dialog is shown again for
 * each page: prepare resets it and names that page, the caller runs it, and reply turns the close
 * result and the widgets' state into a LockedBeforeReply.
 */
#include "wizard/LockQuestionDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvane {

LockQuestionDialog::LockQuestionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormQueryLock"));
    setWindowTitle(QStringLiteral("Question"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    LblQueryLock = new QLabel(QStringLiteral("This file has been locked before:"), this);
    LblQueryLock->setObjectName(QStringLiteral("LblQueryLock"));
    LblLockedFile = new QLabel(this);
    LblLockedFile->setObjectName(QStringLiteral("LblLockedFile"));
    // Plain text, so a path that looks like markup is shown as it is; word wrap keeps a long path
    // within the dialog's width.
    LblLockedFile->setTextFormat(Qt::PlainText);
    LblLockedFile->setWordWrap(true);
    RdoRestoreAndRelock =
        new QRadioButton(QStringLiteral("Restore from backup file and re-lock again"), this);
    RdoRestoreAndRelock->setObjectName(QStringLiteral("RdoRestoreAndRelock"));
    RdoSkip = new QRadioButton(QStringLiteral("Skip this file"), this);
    RdoSkip->setObjectName(QStringLiteral("RdoSkip"));
    // The group is parented to the dialog and makes the two choices exclusive, so checking one
    // clears the other.
    auto* choices = new QButtonGroup(this);
    choices->addButton(RdoRestoreAndRelock);
    choices->addButton(RdoSkip);
    ChkAllFiles = new QCheckBox(QStringLiteral("Apply for all locked files"), this);
    ChkAllFiles->setObjectName(QStringLiteral("ChkAllFiles"));
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // OK is the default button, so Enter accepts with the choice shown.
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblQueryLock);
    layout->addWidget(LblLockedFile);
    layout->addSpacing(8);
    layout->addWidget(RdoRestoreAndRelock);
    layout->addWidget(RdoSkip);
    layout->addSpacing(8);
    layout->addWidget(ChkAllFiles);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    // Fills the controls with the defaults before the first prepare for a real page.
    prepare(QString());
}

void LockQuestionDialog::prepare(const QString& pagePath) {
    LblLockedFile->setText(pagePath);
    // Both controls are reset on every call, so a reused dialog never starts with the previous
    // page's answer.
    RdoRestoreAndRelock->setChecked(true);
    ChkAllFiles->setChecked(true);
}

LockedBeforeReply LockQuestionDialog::reply(int dialogResult) const {
    LockedBeforeReply answer;
    answer.applyToAllFiles = ChkAllFiles->isChecked();
    // applyToAllFiles is set before the result is checked, so it is passed on even with Cancel:
    // Cancel with the box ticked gives Action::Cancel and applyToAllFiles true.
    if (dialogResult != QDialog::Accepted) {
        answer.action = LockedBeforeReply::Action::Cancel;
    } else if (RdoSkip->isChecked()) {
        answer.action = LockedBeforeReply::Action::Skip;
    } else {
        // With OK and Skip not checked, the restore choice is taken.
        answer.action = LockedBeforeReply::Action::RestoreAndRelock;
    }
    return answer;
}

}  // namespace selvane

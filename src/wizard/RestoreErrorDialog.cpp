/*
 * Builds a warning dialog for an error met during a restore, with OK to go on, Cancel Restore, and
 * a check box whose state is reported back. A caller sets the message through prepare, runs the
 * dialog, and passes its result code to reply. reply packs whether to cancel and whether the box
 * was ticked.
 */
#include "wizard/RestoreErrorDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace selvane {

RestoreErrorDialog::RestoreErrorDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormQueryRestore"));
    setWindowTitle(QStringLiteral("Selvane"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    ImgPic = new QLabel(this);
    ImgPic->setObjectName(QStringLiteral("ImgPic"));
    // The icon is the current style's standard warning icon at 32 by 32 pixels, kept at the top
    // beside the wrapped text.
    ImgPic->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    LblErrMsg = new QLabel(this);
    LblErrMsg->setObjectName(QStringLiteral("LblErrMsg"));
    // Plain text keeps the error message from being read as rich text, whatever characters it
    // holds.
    LblErrMsg->setTextFormat(Qt::PlainText);
    LblErrMsg->setWordWrap(true);
    LblErrMsg->setMinimumWidth(360);
    ChkDoNotPopup = new QCheckBox(QStringLiteral("Do not display this message again."), this);
    ChkDoNotPopup->setObjectName(QStringLiteral("ChkDoNotPopup"));
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel Restore"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* message = new QHBoxLayout;
    message->addWidget(ImgPic, 0, Qt::AlignTop);
    message->addWidget(LblErrMsg, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ChkDoNotPopup);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message, 1);
    layout->addLayout(buttons);
}

void RestoreErrorDialog::prepare(const QString& errorText) {
    // Only the message changes; the check box keeps the state it had when the dialog was last
    // shown.
    LblErrMsg->setText(errorText);
}

RestoreErrorReply RestoreErrorDialog::reply(int dialogResult) const {
    // The close box counts as "Cancel Restore".
    return RestoreErrorReply{dialogResult != QDialog::Accepted, ChkDoNotPopup->isChecked()};
}

}  // namespace selvane

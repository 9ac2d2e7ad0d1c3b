/*
 * Builds the "Add password" dialog and ties its OK button to the password typed. The constructor
 * lays out the two fields, the strength hint and the buttons, then calls reset, so OK starts
 * disabled. Each change of the password text runs EditPasswordChange, which updates the hint and
 * may enable OK. Callers read password and description as bytes, and can call reset before showing
 * the dialog again.
 */
#include "wizard/PasswordDialog.h"

#include "store/IniFile.h"
#include "wizard/PasswordStrengthLabel.h"
#include "wizard/StepCommon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvane {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormPassword"));
    setWindowTitle(QStringLiteral("Add password"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    LblPassword = makeLabel(QStringLiteral("Password:"), QStringLiteral("LblPassword"), this);
    LblDescription =
        makeLabel(QStringLiteral("Description:"), QStringLiteral("LblDescription"), this);
    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    LblPassword->setBuddy(EditPassword);
    LblDescription->setBuddy(EditDescription);
    // Gives the password field room for about 30 average characters, so the strength hint below
    // it, in the same column, has width to wrap into.
    EditPassword->setMinimumWidth(EditPassword->fontMetrics().averageCharWidth() * 30);

    LblPasswordStrength = new PasswordStrengthLabel(this);

    auto* grid = new QGridLayout;
    grid->addWidget(LblPassword, 0, 0, Qt::AlignRight);
    grid->addWidget(EditPassword, 0, 1);
    grid->addWidget(LblPasswordStrength, 1, 1);
    grid->addWidget(LblDescription, 2, 0, Qt::AlignRight);
    grid->addWidget(EditDescription, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Bevel1);
    layout->addLayout(buttons);
    setTabChain({EditPassword, EditDescription, BtnOk, BtnCancel});
    focusOnShow(this, EditPassword);
    // The fixed size constraint holds the dialog at its layout's size hint, so it cannot be
    // resized by hand and grows or shrinks with the strength hint's text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EditPassword, &QLineEdit::textChanged, this, &PasswordDialog::EditPasswordChange);
    reset();
}

void PasswordDialog::reset() {
    // Clearing a non-empty password emits textChanged, so EditPasswordChange runs and empties the
    // strength hint; OK is disabled after that.
    EditPassword->clear();
    EditDescription->clear();
    BtnOk->setEnabled(false);
}

QByteArray PasswordDialog::password() const {
    return typedText(EditPassword->text());
}

QByteArray PasswordDialog::description() const {
    return typedText(EditDescription->text());
}

void PasswordDialog::EditPasswordChange() {
    LblPasswordStrength->showFor(password());
    // A password that trims to nothing leaves OK as it was, so blanks typed after a real password
    // do not turn it off.
    if (!trimBlanks(password()).isEmpty()) BtnOk->setEnabled(true);
}

}  // namespace selvane

#include "wizard/PasswordStep.h"

#include "lists/RandomString.h"
#include "store/OptionsModel.h"
#include "wizard/StepCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace selvane {

PasswordStep::PasswordStep(OptionsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep2"), LblStep2Logo, QStringLiteral("LblStep2Logo"),
        QStringLiteral("Step 2"), LblStep2Content, QStringLiteral("LblStep2Content"),
        QStringLiteral("Select password mode: For Single Password Mode, type a password for the "
                       "pages you want to protect; For Multi User/Password Mode, define "
                       "user/password list. "));

    RdoSinglePassword = new QRadioButton(QStringLiteral("&Single Password Mode"), this);
    RdoSinglePassword->setObjectName(QStringLiteral("RdoSinglePassword"));
    RdoUserPassword = new QRadioButton(QStringLiteral("&Multi User/Password Mode"), this);
    RdoUserPassword->setObjectName(QStringLiteral("RdoUserPassword"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(RdoSinglePassword);
    modes->addButton(RdoUserPassword);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(RdoSinglePassword);
    modeRow->addSpacing(16);
    modeRow->addWidget(RdoUserPassword);
    modeRow->addStretch(1);

    PnlSinglePassword = new QWidget(this);
    PnlSinglePassword->setObjectName(QStringLiteral("PnlSinglePassword"));
    LblPassword = makeLabel(QStringLiteral("Pass&word:"), QStringLiteral("LblPassword"),
                            PnlSinglePassword);
    LblPassword->setTextFormat(Qt::AutoText);
    EditPassword = new QLineEdit(QStringLiteral("plinker"), PnlSinglePassword);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setMaxLength(25);
    LblPassword->setBuddy(EditPassword);
    BtnRandom = new QToolButton(PnlSinglePassword);
    BtnRandom->setObjectName(QStringLiteral("BtnRandom"));
    BtnRandom->setText(QStringLiteral("Random"));
    BtnRandom->setToolTip(QStringLiteral("Generate a random password"));
    LblConfirmPassword = makeLabel(QStringLiteral("Confirm password:"),
                                   QStringLiteral("LblConfirmPassword"), PnlSinglePassword);
    EditConfirmPassword = new QLineEdit(QStringLiteral("plinker"), PnlSinglePassword);
    EditConfirmPassword->setObjectName(QStringLiteral("EditConfirmPassword"));
    EditConfirmPassword->setMaxLength(25);
    // The confirmation is kept in step with the password but never shown.
    LblConfirmPassword->hide();
    EditConfirmPassword->hide();
    ChkNotShowPassword = new QCheckBox(QStringLiteral("&Don't show password"), PnlSinglePassword);
    ChkNotShowPassword->setObjectName(QStringLiteral("ChkNotShowPassword"));

    auto* passwordGrid = new QGridLayout;
    passwordGrid->addWidget(LblPassword, 0, 0);
    passwordGrid->addWidget(EditPassword, 0, 1);
    passwordGrid->addWidget(BtnRandom, 0, 2);
    passwordGrid->addWidget(ChkNotShowPassword, 1, 1, 1, 2);
    passwordGrid->setColumnStretch(3, 1);
    EditPassword->setMinimumWidth(EditPassword->fontMetrics().averageCharWidth() * 28);

    auto* singleLayout = new QVBoxLayout(PnlSinglePassword);
    singleLayout->setContentsMargins(0, 0, 0, 0);
    singleLayout->addLayout(passwordGrid);
    ExtraPasswordArea = new QVBoxLayout;
    singleLayout->addLayout(ExtraPasswordArea, 1);
    singleLayout->addStretch(1);

    PnlUserPassword = new QWidget(this);
    PnlUserPassword->setObjectName(QStringLiteral("PnlUserPassword"));
    UserListArea = new QVBoxLayout(PnlUserPassword);
    UserListArea->setContentsMargins(0, 0, 0, 0);

    body->addLayout(modeRow);
    body->addWidget(PnlSinglePassword, 1);
    body->addWidget(PnlUserPassword, 1);

    connect(RdoSinglePassword, &QRadioButton::clicked, this, &PasswordStep::RdoSinglePasswordClick);
    connect(RdoUserPassword, &QRadioButton::clicked, this, &PasswordStep::RdoSinglePasswordClick);
    connect(ChkNotShowPassword, &QCheckBox::clicked, this, &PasswordStep::ChkNotShowPasswordClick);
    connect(BtnRandom, &QToolButton::clicked, this, &PasswordStep::BtnRandomClick);
    for (QLineEdit* edit : {EditPassword, EditConfirmPassword}) {
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model.edit([&](OptionSettings& o) { o.lock.SinglePassword = typedText(text); });
        });
    }
    connect(&m_model, &OptionsModel::changed, this, &PasswordStep::refresh);
    refresh();
}

void PasswordStep::RdoSinglePasswordClick() {
    const bool single = RdoSinglePassword->isChecked();
    m_model.edit([single](OptionSettings& o) { o.lock.SingleMode = single; });
}

void PasswordStep::ChkNotShowPasswordClick() {
    const QLineEdit::EchoMode echo =
        ChkNotShowPassword->isChecked() ? QLineEdit::Password : QLineEdit::Normal;
    EditPassword->setEchoMode(echo);
    EditConfirmPassword->setEchoMode(echo);
}

void PasswordStep::BtnRandomClick() {
    const QByteArray password = RandomString(0, RandomCharsAny, RandomCaseAny);
    ChkNotShowPassword->setChecked(false);
    ChkNotShowPasswordClick();
    m_model.edit([&](OptionSettings& o) { o.lock.SinglePassword = password; });
}

void PasswordStep::refresh() {
    const LockSettings& s = m_model.lock();
    {
        const QSignalBlocker blockSingle(RdoSinglePassword);
        const QSignalBlocker blockUser(RdoUserPassword);
        RdoSinglePassword->setChecked(s.SingleMode);
        RdoUserPassword->setChecked(!s.SingleMode);
    }
    PnlSinglePassword->setVisible(s.SingleMode);
    PnlUserPassword->setVisible(!s.SingleMode);
    for (QLineEdit* edit : {EditPassword, EditConfirmPassword}) {
        // An edit that already shows the password keeps its cursor.
        if (typedText(edit->text()) == s.SinglePassword) continue;
        const QSignalBlocker block(edit);
        edit->setText(shownText(s.SinglePassword));
    }
}

}  // namespace selvane

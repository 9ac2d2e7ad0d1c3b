/*
 * Builds step 2 of the wizard and keeps it in step with the options model. Clicks on the mode
 * buttons, typing in the password edits and the Random button write SingleMode or SinglePassword
 * through m_model.edit. The model's changed signal then runs refresh, which sets the buttons, the
 * panels' visibility, the strength hint, the guess-cost text and both edits from the model. Only
 * the edits' echo mode is kept outside the model.
 */
#include "wizard/PasswordStep.h"

#include "engine/PasswordForms.h"
#include "engine/StrongCrypto.h"
#include "lists/RandomString.h"
#include "store/OptionsModel.h"
#include "wizard/PasswordStrengthLabel.h"
#include "wizard/StepCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace selvane {

namespace {

// Seconds one PBKDF2-HMAC-SHA256 round takes on this computer, measured once;
// 0 when the cryptography library is not there.
double secondsPerRound() {
    // The static local runs the timing only on the first call, so the first strong-mode refresh
    // pays for 20000 rounds and later calls return the stored figure.
    static const double seconds = [] {
        constexpr int rounds = 20000;
        QElapsedTimer clock;
        clock.start();
        // The derivation runs with a fixed salt and key size; its result is only tested for
        // success, and just the elapsed time is used.
        if (!pbkdf2Sha256("guess", QByteArray(kStrongSaltSize, 'x'), rounds, kAesKeySize)) return 0.0;
        // Per-round time is nanoseconds over 1e9 over the round count: 40 ms for 20000 rounds
        // gives 2e-6 s.
        return static_cast<double>(clock.nsecsElapsed()) / 1e9 / rounds;
    }();
    return seconds;
}

QString guessCostText(const LockSettings& s) {
    const int rounds = strongIterations(s);
    QString text;
    // With no timing the text stays empty. Example: 2e-6 s per round and 310000 rounds give 0.62,
    // printed to two significant digits, with the count grouped in US English as 310,000 whatever
    // the system locale.
    if (const double perRound = secondsPerRound(); perRound > 0) {
        text = QStringLiteral(
                   "Each guess at the password costs an attacker about %1 s of one processor core "
                   "like this computer's (%2 rounds of PBKDF2).")
                   .arg(QString::number(perRound * rounds, 'g', 2),
                        QLocale(QLocale::English, QLocale::UnitedStates).toString(rounds));
    }
    return text;
}

}  // namespace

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

    LblGuessCost = new QLabel(PnlSinglePassword);
    LblGuessCost->setObjectName(QStringLiteral("LblGuessCost"));
    LblGuessCost->setWordWrap(true);

    auto* passwordGrid = new QGridLayout;
    passwordGrid->addWidget(LblPassword, 0, 0);
    passwordGrid->addWidget(EditPassword, 0, 1);
    passwordGrid->addWidget(BtnRandom, 0, 2);
    LblPasswordStrength = new PasswordStrengthLabel(PnlSinglePassword);
    passwordGrid->addWidget(LblPasswordStrength, 1, 1, 1, 3);
    passwordGrid->addWidget(ChkNotShowPassword, 2, 1, 1, 2);
    passwordGrid->addWidget(LblGuessCost, 3, 1, 1, 3);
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
    // QButtonGroup is exclusive by default, so when either button's clicked fires only one is
    // checked, and the shared slot can read RdoSinglePassword alone.
    connect(RdoUserPassword, &QRadioButton::clicked, this, &PasswordStep::RdoSinglePasswordClick);
    connect(ChkNotShowPassword, &QCheckBox::clicked, this, &PasswordStep::ChkNotShowPasswordClick);
    connect(BtnRandom, &QToolButton::clicked, this, &PasswordStep::BtnRandomClick);
    for (QLineEdit* edit : {EditPassword, EditConfirmPassword}) {
        // textEdited fires only for user typing, not for setText, so refresh putting text into an
        // edit does not write it back. Typing in either edit updates the model, and the refresh
        // that follows copies the text into the other edit.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model.edit([&](OptionSettings& o) { o.lock.SinglePassword = typedText(text); });
        });
    }
    // Every model change, from this step or elsewhere, reaches the widgets through refresh; the
    // direct call after this shows the model's state before any change.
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
    // The echo mode is not in the model, so refresh never resets it; both edits are switched
    // together so they stay alike.
    EditPassword->setEchoMode(echo);
    EditConfirmPassword->setEchoMode(echo);
}

void PasswordStep::BtnRandomClick() {
    // The new password is made visible first by unchecking the box and applying the echo mode,
    // since setChecked does not emit clicked; the model edit then makes refresh put the password
    // in both edits.
    const QByteArray password = RandomString(0, RandomCharsAny, RandomCaseAny);
    ChkNotShowPassword->setChecked(false);
    ChkNotShowPasswordClick();
    m_model.edit([&](OptionSettings& o) { o.lock.SinglePassword = password; });
}

void PasswordStep::refresh() {
    const LockSettings& s = m_model.lock();
    {
        // The blockers stop setChecked from emitting the buttons' signals while the model's mode
        // is copied into them.
        const QSignalBlocker blockSingle(RdoSinglePassword);
        const QSignalBlocker blockUser(RdoUserPassword);
        RdoSinglePassword->setChecked(s.SingleMode);
        RdoUserPassword->setChecked(!s.SingleMode);
    }
    PnlSinglePassword->setVisible(s.SingleMode);
    // How guessable the password is matters in every mode; what each guess
    // costs, in strong mode only.
    LblPasswordStrength->showFor(s.SinglePassword);
    LblGuessCost->setVisible(isStrong(s));
    // guessCostText is called only in strong mode, so the one-time timing does not run while
    // strong mode is off.
    if (isStrong(s)) LblGuessCost->setText(guessCostText(s));
    PnlUserPassword->setVisible(!s.SingleMode);
    for (QLineEdit* edit : {EditPassword, EditConfirmPassword}) {
        // An edit that already shows the password keeps its cursor.
        if (typedText(edit->text()) == s.SinglePassword) continue;
        // Blocking the edit silences the signals setText would emit while the model's bytes are
        // turned back into display text.
        const QSignalBlocker block(edit);
        edit->setText(shownText(s.SinglePassword));
    }
}

}  // namespace selvane

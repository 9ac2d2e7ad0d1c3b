/*
 * Builds step 3 of the wizard, the page of protection type and options, and keeps its controls and
 * the lock options of an OptionsModel in step both ways. buildControls creates and lays out the
 * controls. connectControls turns each user change into an edit of LockSettings. refresh, run at
 * construction and on each changed signal of the model, writes the settings back into the
 * controls. The setters in the anonymous namespace block a control's signals while it is set, so
 * refresh does not feed its own writes back into edit. Help links and the Advanced Options button
 * are passed on as signals for the window to handle.
 */
#include "wizard/OptionsStep.h"

#include "engine/StrongCrypto.h"
#include "store/OptionsModel.h"
#include "wizard/ClickLabel.h"
#include "wizard/StepCommon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace selvane {

namespace {

void setChecked(QCheckBox* box, bool checked) {
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

// The comparison is made in the stored QByteArray form, so text that differs only in how it is
// shown counts as equal.
void setText(QLineEdit* edit, const QByteArray& text) {
    // Leaves the edit alone while it already shows the text, so typing keeps its cursor.
    if (typedText(edit->text()) == text) return;
    const QSignalBlocker block(edit);
    edit->setText(shownText(text));
}

void setValue(QSpinBox* spin, int value) {
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

void setIndex(QComboBox* combo, int index) {
    const QSignalBlocker block(combo);
    // An index outside the combo's rows selects nothing: a CharsetIndex of 99 with fewer rows
    // leaves the box blank.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

}  // namespace

// Controls exist before they are connected, and refresh runs last, so the first values are set
// with signals blocked and no edit is made during construction.
OptionsStep::OptionsStep(OptionsModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    buildControls();
    connectControls();
    connect(&m_model, &OptionsModel::changed, this, &OptionsStep::refresh);
    refresh();
}

void OptionsStep::buildControls() {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep3"), LblStep3Logo, QStringLiteral("LblStep3Logo"),
        QStringLiteral("Step 3"), LblStep3Content, QStringLiteral("LblStep3Content"),
        QStringLiteral("Select protection type and options for your web pages."));

    LblProtectionType =
        makeLabel(QStringLiteral("Protection &Type:"), QStringLiteral("LblProtectionType"), this);
    LblProtectionType->setTextFormat(Qt::AutoText);
    CmbProtectionType = new QComboBox(this);
    CmbProtectionType->setObjectName(QStringLiteral("CmbProtectionType"));
    // The row order is the ProtectionType value: 0 Page, 1 Session, 2 Cookie; refresh shows the
    // days only for 2.
    CmbProtectionType->addItems(
        {QStringLiteral("Page"), QStringLiteral("Session"), QStringLiteral("Cookie")});
    LblProtectionType->setBuddy(CmbProtectionType);
    LblDays = makeLabel(QStringLiteral("Stored Days:"), QStringLiteral("LblDays"), this);
    EdtDays = new QSpinBox(this);
    EdtDays->setObjectName(QStringLiteral("EdtDays"));
    // A cookie of 0 days has expired when it is set.
    EdtDays->setRange(1, 10000);
    LblDays->setBuddy(EdtDays);
    LblProtectionTypeHelp = makeLinkLabel(QStringLiteral("Which protection type should you select?"),
                                          QStringLiteral("LblProtectionTypeHelp"), this);

    ChkPassInsensitive = makeCheckBox(QStringLiteral("Password case non-sensiti&ve"),
                                      QStringLiteral("ChkPassInsensitive"), this);
    ChkUserInsensitive = makeCheckBox(QStringLiteral("Username case non-sensit&ive"),
                                      QStringLiteral("ChkUserInsensitive"), this);
    ChkFaster = makeCheckBox(QStringLiteral("Using &faster encryption algorithms"),
                             QStringLiteral("ChkFaster"), this);

    LblEncryption = makeLabel(QStringLiteral("&Encryption:"), QStringLiteral("LblEncryption"), this);
    LblEncryption->setTextFormat(Qt::AutoText);
    CmbEncryption = new QComboBox(this);
    CmbEncryption->setObjectName(QStringLiteral("CmbEncryption"));
    // Index 0 is Compatible and 1 is Strong; the handler maps 1 to kEncryptionStrong and any other
    // index to kEncryptionCompatible.
    CmbEncryption->addItems({QStringLiteral("Compatible"), QStringLiteral("Strong (AES-256)")});
    LblEncryption->setBuddy(CmbEncryption);
    LblEncryptionHelp = makeLinkLabel(QStringLiteral("What does each mode protect against?"),
                                      QStringLiteral("LblEncryptionHelp"), this);
    BtnNewSalt = new QPushButton(QStringLiteral("Log everyone out"), this);
    BtnNewSalt->setObjectName(QStringLiteral("BtnNewSalt"));
    BtnNewSalt->setToolTip(QStringLiteral(
        "Draws a new salt for this site's strong keys: pages locked from now on no longer accept "
        "the logins that visitors' browsers remember."));

    GbxRedirect = new QGroupBox(QStringLiteral("When password is incorrect:"), this);
    GbxRedirect->setObjectName(QStringLiteral("GbxRedirect"));
    ChkAlert = makeCheckBox(QStringLiteral("&Alert popup window:"), QStringLiteral("ChkAlert"),
                            GbxRedirect);
    EdtAlert = new QLineEdit(GbxRedirect);
    EdtAlert->setObjectName(QStringLiteral("EdtAlert"));
    ChkRedirect = makeCheckBox(QStringLiteral("&Redirect to error page:"),
                               QStringLiteral("ChkRedirect"), GbxRedirect);
    EdtRedirect = new QLineEdit(GbxRedirect);
    EdtRedirect->setObjectName(QStringLiteral("EdtRedirect"));
    LblMaxAttempts = makeLabel(QStringLiteral("Maximum attempts before redirection:"),
                               QStringLiteral("LblMaxAttempts"), GbxRedirect);
    EditMaxAttempts = new QSpinBox(GbxRedirect);
    EditMaxAttempts->setObjectName(QStringLiteral("EditMaxAttempts"));
    // Attempts run from 0 to 100.
    EditMaxAttempts->setRange(0, 100);
    LblMaxAttempts->setBuddy(EditMaxAttempts);
    LblTarget = makeLabel(QStringLiteral("Target:"), QStringLiteral("LblTarget"), GbxRedirect);
    CmbTarget = new QComboBox(GbxRedirect);
    CmbTarget->setObjectName(QStringLiteral("CmbTarget"));
    // Editable with NoInsert, so the four targets are only suggestions: typed text is kept as the
    // text and never added as a row.
    CmbTarget->setEditable(true);
    CmbTarget->setInsertPolicy(QComboBox::NoInsert);
    CmbTarget->setMinimumContentsLength(10);
    CmbTarget->addItems({QStringLiteral("_self"), QStringLiteral("_blank"), QStringLiteral("_top"),
                         QStringLiteral("_parent")});
    LblTarget->setBuddy(CmbTarget);

    ChkDoubleBytes = makeCheckBox(QStringLiteral("Specify HTML &Charset:"),
                                  QStringLiteral("ChkDoubleBytes"), this);
    CmbCharset = new QComboBox(this);
    CmbCharset->setObjectName(QStringLiteral("CmbCharset"));
    // One row per CharsetTable entry, in table order, so CharsetIndex is a position in that table.
    for (const CharsetRow& row : CharsetTable) CmbCharset->addItem(QString::fromLatin1(row.name));
    ChkUtf8 = makeCheckBox(QStringLiteral("Support UTF-8/Unicode/Unicode Big Endian encodings"),
                           QStringLiteral("ChkUtf8"), this);
    // Hidden, but still bound and refreshed, so its option keeps its value.
    ChkUtf8->hide();

    BtnAdvancedStep3 = new QPushButton(QStringLiteral("A&dvanced Options"), this);
    BtnAdvancedStep3->setObjectName(QStringLiteral("BtnAdvancedStep3"));

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(LblProtectionType);
    typeRow->addWidget(CmbProtectionType);
    typeRow->addSpacing(12);
    typeRow->addWidget(LblDays);
    typeRow->addWidget(EdtDays);
    typeRow->addSpacing(12);
    typeRow->addWidget(LblProtectionTypeHelp);
    typeRow->addStretch(1);

    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(ChkPassInsensitive);
    caseRow->addSpacing(12);
    caseRow->addWidget(ChkUserInsensitive);
    caseRow->addStretch(1);

    auto* attemptsRow = new QHBoxLayout;
    attemptsRow->addSpacing(24);
    attemptsRow->addWidget(LblMaxAttempts);
    attemptsRow->addWidget(EditMaxAttempts);
    attemptsRow->addSpacing(16);
    attemptsRow->addWidget(LblTarget);
    attemptsRow->addWidget(CmbTarget);
    attemptsRow->addStretch(1);
    auto* redirectGrid = new QGridLayout(GbxRedirect);
    redirectGrid->addWidget(ChkAlert, 0, 0);
    redirectGrid->addWidget(EdtAlert, 0, 1);
    redirectGrid->addWidget(ChkRedirect, 1, 0);
    redirectGrid->addWidget(EdtRedirect, 1, 1);
    redirectGrid->addLayout(attemptsRow, 2, 0, 1, 2);
    redirectGrid->setColumnStretch(1, 1);

    auto* charsetRow = new QHBoxLayout;
    charsetRow->addWidget(ChkDoubleBytes);
    charsetRow->addWidget(CmbCharset);
    charsetRow->addStretch(1);
    charsetRow->addWidget(BtnAdvancedStep3);

    auto* encryptionRow = new QHBoxLayout;
    encryptionRow->addWidget(LblEncryption);
    encryptionRow->addWidget(CmbEncryption);
    encryptionRow->addSpacing(12);
    encryptionRow->addWidget(BtnNewSalt);
    encryptionRow->addSpacing(12);
    encryptionRow->addWidget(LblEncryptionHelp);
    encryptionRow->addStretch(1);

    body->addLayout(typeRow);
    body->addLayout(encryptionRow);
    body->addLayout(caseRow);
    body->addWidget(ChkFaster);
    body->addWidget(GbxRedirect);
    body->addLayout(charsetRow);
    body->addStretch(1);

    QWidget* const order[] = {CmbProtectionType, EdtDays,     LblProtectionTypeHelp,
                              CmbEncryption,     BtnNewSalt,  LblEncryptionHelp,
                              ChkPassInsensitive, ChkUserInsensitive, ChkFaster,
                              ChkAlert,          EdtAlert,    ChkRedirect,
                              EdtRedirect,       EditMaxAttempts, CmbTarget,
                              ChkDoubleBytes,    CmbCharset,  BtnAdvancedStep3};
    // Chains each widget to the one before it: 18 widgets give 17 setTabOrder calls, and Tab then
    // follows the visual rows, not the order of creation.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void OptionsStep::connectControls() {
    // Every handler below goes through this wrapper, which turns a change of LockSettings into one
    // m_model.edit on o.lock.
    auto editOption = [this](auto change) { m_model.edit([&](OptionSettings& o) { change(o.lock); }); };

    // CmbProtectionTypeChange
    connect(CmbProtectionType, &QComboBox::currentIndexChanged, this,
            [editOption](int index) { editOption([&](LockSettings& s) { s.ProtectionType = index; }); });
    // Strong mode draws the site's salt the first time it is chosen for these
    // options; a new one is drawn only on request.
    connect(CmbEncryption, &QComboBox::currentIndexChanged, this, [editOption](int index) {
        // Any index other than 1, including -1, writes Compatible.
        editOption([&](LockSettings& s) {
            s.Encryption = index == 1 ? kEncryptionStrong : kEncryptionCompatible;
            (void)ensureSiteKeys(s);
        });
    });
    connect(BtnNewSalt, &QPushButton::clicked, this, [editOption] {
        editOption([&](LockSettings& s) {
            // Emptying the salt and both PHP fields means ensureSiteKeys finds them empty, as it
            // does when Strong is first chosen.
            s.StrongSalt.clear();
            s.PhpSiteId.clear();
            s.PhpSecret.clear();
            (void)ensureSiteKeys(s);
        });
    });
    connect(LblEncryptionHelp, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::Security); });
    // EdtDaysChange
    connect(EdtDays, &QSpinBox::valueChanged, this,
            [editOption](int days) { editOption([&](LockSettings& s) { s.CookieDays = days; }); });

    // Takes a pointer to a bool member, so one lambda serves every box. clicked comes only from
    // the user, not from setChecked in refresh.
    auto bindBox = [this, editOption](QCheckBox* box, bool LockSettings::*field) {
        connect(box, &QCheckBox::clicked, this, [editOption, field](bool checked) {
            editOption([&](LockSettings& s) { s.*field = checked; });
        });
    };
    // ChkAlertClick (also run by both case boxes), ChkRedirectClick, ChkDoubleBytesClick,
    // ChkUtf8Click; ChkFaster marks the project modified like its neighbours.
    bindBox(ChkPassInsensitive, &LockSettings::PassCase);
    bindBox(ChkUserInsensitive, &LockSettings::UserCase);
    bindBox(ChkFaster, &LockSettings::Faster);
    bindBox(ChkAlert, &LockSettings::Alert);
    bindBox(ChkRedirect, &LockSettings::Redirect);
    bindBox(ChkDoubleBytes, &LockSettings::DoubleBytes);
    bindBox(ChkUtf8, &LockSettings::utf8);

    auto bindEdit = [this, editOption](QLineEdit* edit, QByteArray LockSettings::*field) {
        // textEdited comes only from typing, never from setText, so refresh cannot trigger it.
        connect(edit, &QLineEdit::textEdited, this, [editOption, field](const QString& text) {
            editOption([&](LockSettings& s) { s.*field = typedText(text); });
        });
    };
    bindEdit(EdtAlert, &LockSettings::EdtAlert);        // EdtAlertChange
    bindEdit(EdtRedirect, &LockSettings::EdtRedirect);  // EdtRedirectChange

    // EditMaxAttemptsChange, CmbTargetChange, CmbCharsetChange
    connect(EditMaxAttempts, &QSpinBox::valueChanged, this, [editOption](int attempts) {
        editOption([&](LockSettings& s) { s.ErrorAttempts = attempts; });
    });
    // currentTextChanged also fires on changes made in code, which is why refresh blocks
    // CmbTarget's signals around its own change.
    connect(CmbTarget, &QComboBox::currentTextChanged, this, [editOption](const QString& target) {
        editOption([&](LockSettings& s) { s.RedirectTarget = typedText(target); });
    });
    connect(CmbCharset, &QComboBox::currentIndexChanged, this, [editOption](int index) {
        editOption([&](LockSettings& s) { s.CharsetIndex = index; });
    });

    // Forwarded as a signal; the dialog itself is not opened here.
    connect(BtnAdvancedStep3, &QPushButton::clicked, this,
            &OptionsStep::advancedOptionsRequested);
    connect(LblProtectionTypeHelp, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::ProtectionTypes); });
}

void OptionsStep::refresh() {
    const LockSettings& s = m_model.lock();

    setIndex(CmbProtectionType, s.ProtectionType);
    const bool cookie = s.ProtectionType == 2;
    // Days show only for Cookie (2); the value is still set while hidden, so switching to Cookie
    // shows the stored number.
    LblDays->setVisible(cookie);
    EdtDays->setVisible(cookie);
    setValue(EdtDays, s.CookieDays);

    setChecked(ChkPassInsensitive, s.PassCase);
    setChecked(ChkUserInsensitive, s.UserCase);
    // Usernames exist only in multi-user mode, so the box is hidden in single mode while its
    // option is kept.
    ChkUserInsensitive->setVisible(!s.SingleMode);
    setChecked(ChkFaster, s.Faster);
    // Strong selects row 1 and shows the salt button. ChkFaster is disabled, not cleared, so its
    // option survives a switch back to Compatible.
    setIndex(CmbEncryption, isStrong(s) ? 1 : 0);
    BtnNewSalt->setVisible(isStrong(s));
    ChkFaster->setEnabled(!isStrong(s));  // strong pages have one cipher

    setChecked(ChkAlert, s.Alert);
    setText(EdtAlert, s.EdtAlert);
    // The message can be typed only while the alert is on.
    EdtAlert->setEnabled(s.Alert);

    setChecked(ChkRedirect, s.Redirect);
    setText(EdtRedirect, s.EdtRedirect);
    setValue(EditMaxAttempts, s.ErrorAttempts);
    // Compared as stored bytes. Setting index -1 before the text lets a target that is not one of
    // the four rows, such as main, show exactly as stored.
    if (typedText(CmbTarget->currentText()) != s.RedirectTarget) {
        const QSignalBlocker block(CmbTarget);
        CmbTarget->setCurrentIndex(-1);
        CmbTarget->setEditText(shownText(s.RedirectTarget));
    }
    // The controls that belong to redirection follow Redirect, while ChkRedirect itself stays
    // enabled so it can be turned back on.
    for (QWidget* control : {static_cast<QWidget*>(EdtRedirect), static_cast<QWidget*>(LblMaxAttempts),
                             static_cast<QWidget*>(EditMaxAttempts), static_cast<QWidget*>(LblTarget),
                             static_cast<QWidget*>(CmbTarget)}) {
        control->setEnabled(s.Redirect);
    }

    setChecked(ChkDoubleBytes, s.DoubleBytes);
    setIndex(CmbCharset, s.CharsetIndex);
    // The charset can be picked only while DoubleBytes is on.
    CmbCharset->setEnabled(s.DoubleBytes);
    setChecked(ChkUtf8, s.utf8);
}

int OptionsStep::protectionCode() const {
    // The qualified name reaches the free function; unqualified, the lookup would find this member
    // of the same name.
    return selvane::protectionCode(m_model.lock().ProtectionType);
}

}  // namespace selvane

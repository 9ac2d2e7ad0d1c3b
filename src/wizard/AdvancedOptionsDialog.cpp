/*
 * Edits the advanced part of LockSettings in a fixed-size dialog. loadFrom copies settings into
 * the controls and storeInto copies them back, so a caller loads, shows the dialog and stores only
 * when it is accepted. Three click handlers keep dependent controls enabled or disabled: refresh
 * depends on OnLoad, and the referrer fields and redirect address depend on the referrer check and
 * radio choice. The two help labels do not open anything; they emit helpRequested with their page.
 */
#include "wizard/AdvancedOptionsDialog.h"

#include "engine/LockSettings.h"
#include "store/IniFile.h"
#include "wizard/ClickLabel.h"
#include "wizard/StepCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace selvane {

namespace {

// Builds one left-aligned row: an optional leading space in pixels, the widgets, then a stretch so
// they do not spread out. The caller takes the layout over by adding it.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, int indent = 0) {
    auto* layout = new QHBoxLayout;
    if (indent > 0) layout->addSpacing(indent);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    layout->addStretch(1);
    return layout;
}

}  // namespace

AdvancedOptionsDialog::AdvancedOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormAdvancedStep3"));
    setWindowTitle(QStringLiteral("Advanced Options"));

    ChkDisableRememberUser = makeCheckBox(QStringLiteral("Disable web browsers remember &username"),
                                          QStringLiteral("ChkDisableRememberUser"), this);
    ChkDisableRememberPass = makeCheckBox(QStringLiteral("Disable web browsers remember &password"),
                                          QStringLiteral("ChkDisableRememberPass"), this);
    ChkStandaloneLogin =
        makeCheckBox(QStringLiteral("Generate a &standalone login file for each locked HTML file"),
                     QStringLiteral("ChkStandaloneLogin"), this);
    LblStandaloneLogin = makeLabel(
        QStringLiteral("This option is useful when there are Frontpage extension based form, "
                       "Javascript based web menu and other Javascript based elements in your "
                       "HTML file."),
        QStringLiteral("LblStandaloneLogin"), this);
    LblStandaloneLogin->setWordWrap(true);
    // About 70 average characters of width keep the wrapped explanation from forcing a tall,
    // narrow dialog.
    LblStandaloneLogin->setMinimumWidth(LblStandaloneLogin->fontMetrics().averageCharWidth() * 70);
    LblStandaloneLoginHelp = makeLinkLabel(QStringLiteral("Click for more information about this option."),
                                           QStringLiteral("LblStandaloneLoginHelp"), this);
    ChkOnload = makeCheckBox(QStringLiteral("Decrypting in the body &OnLoad function."),
                             QStringLiteral("ChkOnload"), this);
    ChkRefresh =
        makeCheckBox(QStringLiteral("R&efresh page after unlocking in Microsoft Internet Explorer."),
                     QStringLiteral("ChkRefresh"), this);
    ChkDocumentClose = makeCheckBox(
        QStringLiteral("Enable stop &loading function after unlocking process in Mozilla Firefox."),
        QStringLiteral("ChkDocumentClose"), this);
    ChkCopyHead = makeCheckBox(QStringLiteral("Copy &HEAD section to the locked file."),
                               QStringLiteral("ChkCopyHead"), this);
    ChkYahoo = makeCheckBox(QStringLiteral("Support &Yahoo Site Builder."),
                            QStringLiteral("ChkYahoo"), this);
    ChkRefer = makeCheckBox(QStringLiteral("Add &referrer domain check:"), QStringLiteral("ChkRefer"),
                            this);
    LblWarning = makeLabel(QStringLiteral("(Do not use this function for your home page!)"),
                           QStringLiteral("LblWarning"), this);
    LblRefer = makeLabel(QStringLiteral("This page can be linked from:"), QStringLiteral("LblRefer"),
                         this);
    EdtRefer = new QLineEdit(this);
    EdtRefer->setObjectName(QStringLiteral("EdtRefer"));
    LblRefer->setBuddy(EdtRefer);
    GbxRefer = new QGroupBox(QStringLiteral("If linked from other place"), this);
    GbxRefer->setObjectName(QStringLiteral("GbxRefer"));
    RdoBlank = new QRadioButton(QStringLiteral("Display &blank page"), GbxRefer);
    RdoBlank->setObjectName(QStringLiteral("RdoBlank"));
    RdoRedirectTo = new QRadioButton(QStringLiteral("Redirect &to this address:"), GbxRefer);
    RdoRedirectTo->setObjectName(QStringLiteral("RdoRedirectTo"));
    // An explicit exclusive group makes the two radio buttons exclude each other.
    auto* referChoice = new QButtonGroup(this);
    referChoice->addButton(RdoBlank);
    referChoice->addButton(RdoRedirectTo);
    EdtRedirectTo = new QLineEdit(GbxRefer);
    EdtRedirectTo->setObjectName(QStringLiteral("EdtRedirectTo"));
    ChkXp2Mark =
        makeCheckBox(QStringLiteral("Add &Mark of Web comment to force page into Internet Zone."),
                     QStringLiteral("ChkXp2Mark"), this);
    LblXp2Help = makeLinkLabel(QStringLiteral("What is \"Mark of Web\"?"), QStringLiteral("LblXp2Help"),
                               this);

    auto* buttons = new QDialogButtonBox(this);
    BtnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* referGroupLayout = new QGridLayout(GbxRefer);
    referGroupLayout->addWidget(RdoBlank, 0, 0, 1, 2);
    referGroupLayout->addWidget(RdoRedirectTo, 1, 0);
    referGroupLayout->addWidget(EdtRedirectTo, 1, 1);
    referGroupLayout->setColumnStretch(1, 1);

    auto* referPanel = new QGridLayout;
    referPanel->addWidget(LblRefer, 0, 0);
    referPanel->addWidget(EdtRefer, 0, 1);
    referPanel->addWidget(GbxRefer, 1, 0, 1, 2);
    referPanel->setColumnStretch(1, 1);
    auto* referIndent = new QHBoxLayout;
    // A 24-pixel indent places the referrer panel under the referrer check box, like the
    // standalone and refresh indents.
    referIndent->addSpacing(24);
    referIndent->addLayout(referPanel, 1);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog of fixed size
    layout->addLayout(row({ChkDisableRememberUser, ChkDisableRememberPass}));
    layout->addWidget(ChkStandaloneLogin);
    auto* standaloneText = new QVBoxLayout;
    standaloneText->addWidget(LblStandaloneLogin);
    standaloneText->addWidget(LblStandaloneLoginHelp, 0, Qt::AlignLeft);
    auto* standaloneIndent = new QHBoxLayout;
    standaloneIndent->addSpacing(24);
    standaloneIndent->addLayout(standaloneText, 1);
    layout->addLayout(standaloneIndent);
    layout->addWidget(ChkOnload);
    // The refresh box is indented under the OnLoad box because it is enabled only when OnLoad is
    // ticked.
    layout->addLayout(row({ChkRefresh}, 24));
    layout->addWidget(ChkDocumentClose);
    layout->addLayout(row({ChkCopyHead, ChkYahoo}));
    layout->addLayout(row({ChkRefer, LblWarning}));
    layout->addLayout(referIndent);
    layout->addLayout(row({ChkXp2Mark, LblXp2Help}));
    layout->addStretch(1);
    layout->addWidget(separator);
    layout->addWidget(buttons);

    // clicked fires only on user action, not on setChecked, so loadFrom calls the handlers itself
    // after filling the controls.
    connect(ChkOnload, &QCheckBox::clicked, this, &AdvancedOptionsDialog::ChkOnloadClick);
    connect(ChkRefer, &QCheckBox::clicked, this, &AdvancedOptionsDialog::ChkReferClick);
    connect(ChkXp2Mark, &QCheckBox::clicked, this, &AdvancedOptionsDialog::ChkReferClick);
    // Either radio button recomputes whether the redirect address can be typed.
    connect(RdoBlank, &QRadioButton::clicked, this, &AdvancedOptionsDialog::RdoRedirectToClick);
    connect(RdoRedirectTo, &QRadioButton::clicked, this, &AdvancedOptionsDialog::RdoRedirectToClick);
    connect(LblXp2Help, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::MarkOfTheWeb); });
    connect(LblStandaloneLoginHelp, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::StandaloneLogin); });

    // A new dialog shows the values of a default-constructed LockSettings.
    loadFrom(LockSettings{});
}

// Exactly one radio is checked: Blank when BlankOrRedirectTo is true, Redirect to otherwise. Texts
// pass through shownText here, and storeInto reverses this with typedText and trimBlanks.
void AdvancedOptionsDialog::loadFrom(const LockSettings& s) {
    ChkDisableRememberUser->setChecked(s.DisableRememberUser);
    ChkDisableRememberPass->setChecked(s.DisableRememberPass);
    ChkStandaloneLogin->setChecked(s.StandaloneLogin);
    ChkOnload->setChecked(s.Onload);
    ChkRefresh->setChecked(s.Refresh);
    ChkDocumentClose->setChecked(s.StopLoading);
    ChkCopyHead->setChecked(s.CopyHead);
    ChkYahoo->setChecked(s.Yahoo);
    ChkRefer->setChecked(s.Refer);
    EdtRefer->setText(shownText(s.EdtRefer));
    RdoBlank->setChecked(s.BlankOrRedirectTo);
    RdoRedirectTo->setChecked(!s.BlankOrRedirectTo);
    EdtRedirectTo->setText(shownText(s.EdtRedirectTo));
    ChkXp2Mark->setChecked(s.Xp2Mark);
    // The enable states are recomputed here because setChecked did not trigger the click handlers.
    ChkOnloadClick();
    ChkReferClick();
}

// Only the fields this dialog shows are written; the rest of s keeps its values. Disabled controls
// are read as they stand, so with OnLoad off and Refresh ticked, Refresh is stored as true.
void AdvancedOptionsDialog::storeInto(LockSettings& s) const {
    s.DisableRememberUser = ChkDisableRememberUser->isChecked();
    s.DisableRememberPass = ChkDisableRememberPass->isChecked();
    s.StandaloneLogin = ChkStandaloneLogin->isChecked();
    s.Onload = ChkOnload->isChecked();
    s.Refresh = ChkRefresh->isChecked();
    s.StopLoading = ChkDocumentClose->isChecked();
    s.CopyHead = ChkCopyHead->isChecked();
    s.Yahoo = ChkYahoo->isChecked();
    s.Refer = ChkRefer->isChecked();
    s.EdtRefer = trimBlanks(typedText(EdtRefer->text()));
    s.BlankOrRedirectTo = RdoBlank->isChecked();
    s.EdtRedirectTo = trimBlanks(typedText(EdtRedirectTo->text()));
    s.Xp2Mark = ChkXp2Mark->isChecked();
}

void AdvancedOptionsDialog::ChkOnloadClick() {
    // The refresh box keeps its tick while it is disabled, and the tick is kept.
    ChkRefresh->setEnabled(ChkOnload->isChecked());
}

void AdvancedOptionsDialog::ChkReferClick() {
    // The redirect address is refreshed last because it depends on both the referrer box and the
    // radio choice.
    const bool refer = ChkRefer->isChecked();
    EdtRefer->setEnabled(refer);
    RdoBlank->setEnabled(refer);
    RdoRedirectTo->setEnabled(refer);
    RdoRedirectToClick();
}

void AdvancedOptionsDialog::RdoRedirectToClick() {
    // Enabled only when both hold: referrer ticked and Redirect to chosen; with the referrer
    // unticked it is disabled whatever the radio says.
    EdtRedirectTo->setEnabled(ChkRefer->isChecked() && RdoRedirectTo->isChecked());
}

}  // namespace selvane

/*
 * Builds the dialog that sets how a series of users is made: a count, names taken from a template
 * or made as random strings, and random passwords, each random part with its own chars, case and
 * length choices. RadioGroup wraps a QButtonGroup so that each group of radio items takes and
 * reports its choice as an index and emits clicked with that index. The constructor lays out the
 * controls, wires the click slots and ends with loadFrom on default settings, so the controls and
 * their enabled states start consistent. loadFrom and storeInto map settings fields to controls
 * one to one. The click slots keep the dependent controls enabled or disabled to match the chosen
 * mode, and loadFrom calls them itself because setChecked does not emit clicked.
 */
#include "wizard/AutoCreateDialog.h"

#include "lists/AutoCreate.h"
#include "lists/RandomString.h"
#include "store/IniFile.h"
#include "wizard/StepCommon.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace selvane {

// Each button's id is its position in the list, so itemIndex and setItemIndex work with 0-based
// positions, and the first item starts checked.
RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), m_items(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_items->addButton(button, i);
        layout->addWidget(button);
    }
    setItemIndex(0);
    // idClicked carries the button id, which is the item index, straight into clicked(int).
    connect(m_items, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const {
    // Gives -1 only when nothing is checked, which after the constructor happens only for a group
    // with no items.
    return m_items->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    QAbstractButton* button = m_items->button(index);
    // An index with no button, such as 5 or -1 in a three-item group, falls back to item 0; with
    // no items nothing changes.
    if (button == nullptr) button = m_items->button(0);
    if (button != nullptr) button->setChecked(true);
}

QRadioButton* RadioGroup::item(int index) const {
    // Null when no button has that index.
    return qobject_cast<QRadioButton*>(m_items->button(index));
}

namespace {

QSpinBox* makeNumber(const QString& name, int minimum, int maximum, QWidget* parent) {
    auto* number = new QSpinBox(parent);
    number->setObjectName(name);
    // The spin box clamps every later setValue to this range, which loadFrom relies on.
    number->setRange(minimum, maximum);
    return number;
}

const QStringList& caseItems() {
    // The order fixes the stored values: storeInto writes Random as 0, Upper as 1 and Lower as 2.
    static const QStringList items{QStringLiteral("Random"), QStringLiteral("Upper"),
                                   QStringLiteral("Lower")};
    return items;
}

const QStringList& charsItems() {
    // Random is 0, Numeral 1 and Letter 2. The click slots disable the case choice when the chosen
    // index equals RandomCharsNumeral.
    static const QStringList items{QStringLiteral("Random"), QStringLiteral("Numeral"),
                                   QStringLiteral("Letter")};
    return items;
}

}  // namespace

AutoCreateDialog::AutoCreateDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormAutoCreate"));
    setWindowTitle(QStringLiteral("Create Random User/Password Series"));
    // Together with SetFixedSize below, this keeps the dialog at its layout's size with no
    // resizing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    GbxUser = new QGroupBox(QStringLiteral("User"), this);
    GbxUser->setObjectName(QStringLiteral("GbxUser"));
    GbxPassword = new QGroupBox(QStringLiteral("Password"), this);
    GbxPassword->setObjectName(QStringLiteral("GbxPassword"));
    RdoUserCase = new RadioGroup(QStringLiteral("Letter Case"), caseItems(), GbxUser);
    RdoUserCase->setObjectName(QStringLiteral("RdoUserCase"));
    RdoUserChars = new RadioGroup(QStringLiteral("Chars"), charsItems(), GbxUser);
    RdoUserChars->setObjectName(QStringLiteral("RdoUserChars"));
    RdoPasswordCase = new RadioGroup(QStringLiteral("Letter Case"), caseItems(), GbxPassword);
    RdoPasswordCase->setObjectName(QStringLiteral("RdoPasswordCase"));
    RdoPasswordChars = new RadioGroup(QStringLiteral("Chars"), charsItems(), GbxPassword);
    RdoPasswordChars->setObjectName(QStringLiteral("RdoPasswordChars"));

    EdtCount = makeNumber(QStringLiteral("EdtCount"), kAutoCreateMinCount, kAutoCreateMaxCount, this);
    LblCount = makeLabel(QStringLiteral("User Count:"), QStringLiteral("LblCount"), this);
    LblCount->setBuddy(EdtCount);
    EdtUserLength = makeNumber(QStringLiteral("EdtUserLength"), kAutoCreateMinLength,
                               kAutoCreateMaxLength, GbxUser);
    LblUserLength = makeLabel(QStringLiteral("Length"), QStringLiteral("LblUserLength"), GbxUser);
    LblUserLength->setBuddy(EdtUserLength);
    EdtPasswordLength = makeNumber(QStringLiteral("EdtPasswordLength"), kAutoCreateMinLength,
                                   kAutoCreateMaxLength, GbxPassword);
    LblPasswordLength =
        makeLabel(QStringLiteral("Length"), QStringLiteral("LblPasswordLength"), GbxPassword);
    LblPasswordLength->setBuddy(EdtPasswordLength);
    // This text is only a placeholder until loadFrom at the end of the constructor replaces it.
    EditUserTemplate = new QLineEdit(QStringLiteral("User$"), GbxUser);
    EditUserTemplate->setObjectName(QStringLiteral("EditUserTemplate"));
    // Both name-mode buttons share GbxUser as parent, so Qt's auto-exclusivity lets only one be
    // checked. Neither is checked until loadFrom runs.
    RdoUserList = new QRadioButton(QStringLiteral("Generate User List:"), GbxUser);
    RdoUserList->setObjectName(QStringLiteral("RdoUserList"));
    RdoRandomUser = new QRadioButton(QStringLiteral("Generate Random User List:"), GbxUser);
    RdoRandomUser->setObjectName(QStringLiteral("RdoRandomUser"));
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto* userGrid = new QGridLayout(GbxUser);
    userGrid->addWidget(RdoUserList, 0, 0, 1, 2);
    userGrid->addWidget(EditUserTemplate, 0, 2, 1, 2);
    userGrid->addWidget(RdoRandomUser, 1, 0, 1, 4);
    userGrid->addWidget(RdoUserChars, 2, 0);
    userGrid->addWidget(RdoUserCase, 2, 1);
    auto* userLength = new QVBoxLayout;
    userLength->addWidget(LblUserLength);
    userLength->addWidget(EdtUserLength);
    userLength->addStretch(1);
    userGrid->addLayout(userLength, 2, 2);

    auto* passwordGrid = new QGridLayout(GbxPassword);
    passwordGrid->addWidget(RdoPasswordChars, 0, 0);
    passwordGrid->addWidget(RdoPasswordCase, 0, 1);
    auto* passwordLength = new QVBoxLayout;
    passwordLength->addWidget(LblPasswordLength);
    passwordLength->addWidget(EdtPasswordLength);
    passwordLength->addStretch(1);
    passwordGrid->addLayout(passwordLength, 0, 2);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(LblCount);
    countRow->addWidget(EdtCount);
    countRow->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(countRow);
    layout->addWidget(GbxUser);
    focusOnShow(this, EdtCount);
    layout->addWidget(GbxPassword);
    layout->addLayout(buttons);
    // The window size follows the layout's size hint, so controls shown or resized later grow the
    // dialog instead of being clipped.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(RdoUserList, &QRadioButton::clicked, this, &AutoCreateDialog::RdoUserListClick);
    connect(RdoRandomUser, &QRadioButton::clicked, this, &AutoCreateDialog::RdoRandomUserClick);
    connect(RdoUserChars, &RadioGroup::clicked, this, &AutoCreateDialog::RdoUserCharsClick);
    connect(RdoPasswordChars, &RadioGroup::clicked, this, &AutoCreateDialog::RdoPasswordCharsClick);

    // Without this, neither name mode would be checked and every control would stay enabled
    // whatever the mode.
    loadFrom(AutoCreateSettings{});
}

void AutoCreateDialog::loadFrom(const AutoCreateSettings& settings) {
    // The number controls limit the values to their ranges themselves.
    EdtCount->setValue(settings.RandomUserCount);
    EdtUserLength->setValue(settings.RandomUserLength);
    EdtPasswordLength->setValue(settings.RandomPasswordLength);
    RdoUserChars->setItemIndex(settings.RandomUserChars);
    RdoUserCase->setItemIndex(settings.RandomUserCase);
    RdoPasswordChars->setItemIndex(settings.RandomPasswordChars);
    RdoPasswordCase->setItemIndex(settings.RandomPasswordCase);
    EditUserTemplate->setText(shownText(settings.UserTemplate));
    // setChecked emits no clicked signal, so the matching slot is called by hand to set the
    // enabled states.
    if (settings.RandomUser) {
        RdoRandomUser->setChecked(true);
        RdoRandomUserClick();
    } else {
        RdoUserList->setChecked(true);
        RdoUserListClick();
    }
    // Passwords are always random, so their case state is set whichever name mode was loaded.
    RdoPasswordCharsClick();
}

void AutoCreateDialog::storeInto(AutoCreateSettings& settings) const {
    settings.RandomUserCount = EdtCount->value();
    settings.RandomUserLength = EdtUserLength->value();
    settings.RandomPasswordLength = EdtPasswordLength->value();
    settings.RandomUserChars = RdoUserChars->itemIndex();
    settings.RandomUserCase = RdoUserCase->itemIndex();
    settings.RandomPasswordChars = RdoPasswordChars->itemIndex();
    settings.RandomPasswordCase = RdoPasswordCase->itemIndex();
    settings.UserTemplate = trimBlanks(typedText(EditUserTemplate->text()));
    // Any state other than the list button being checked counts as random names, including neither
    // button being checked.
    settings.RandomUser = !RdoUserList->isChecked();
}

void AutoCreateDialog::RdoUserListClick() {
    // In template mode the random-name controls are off, case included, whatever the chars choice
    // is.
    EditUserTemplate->setEnabled(true);
    EdtUserLength->setEnabled(false);
    LblUserLength->setEnabled(false);
    RdoUserChars->setEnabled(false);
    RdoUserCase->setEnabled(false);
}

void AutoCreateDialog::RdoRandomUserClick() {
    EditUserTemplate->setEnabled(false);
    EdtUserLength->setEnabled(true);
    LblUserLength->setEnabled(true);
    // The chars group is enabled before RdoUserCharsClick runs because that slot reads
    // RdoUserChars->isEnabled(). Called first, it would leave the case choice disabled.
    RdoUserChars->setEnabled(true);
    RdoUserCharsClick();
}

void AutoCreateDialog::RdoUserCharsClick() {
    // The case choice follows the chars choice only while random names are on.
    RdoUserCase->setEnabled(RdoUserChars->isEnabled() &&
                            RdoUserChars->itemIndex() != RandomCharsNumeral);
}

void AutoCreateDialog::RdoPasswordCharsClick() {
    // There is no mode check here because the password controls are never disabled as a group.
    RdoPasswordCase->setEnabled(RdoPasswordChars->itemIndex() != RandomCharsNumeral);
}

}  // namespace selvane

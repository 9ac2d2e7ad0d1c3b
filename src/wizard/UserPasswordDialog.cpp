/*
 * Builds the fixed-size Add/Edit User dialog and converts between TUserList's byte texts and the
 * widgets' strings with shownText and typedText. setUser fills the widgets and reruns
 * EdtUserChange, which updates the strength label and enables OK only while user and password are
 * non-blank. typedUser reads everything back. Notes are stored with CR LF and shown with LF,
 * converted both ways by the helpers below. The @ button opens a mailto URL through
 * WizardInteraction, and Random fills the password with a generated string.
 */
#include "wizard/UserPasswordDialog.h"

#include "lists/RandomString.h"
#include "store/IniFile.h"
#include "wizard/PasswordStrengthLabel.h"
#include "wizard/StepCommon.h"
#include "wizard/WizardInteraction.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace selvane {

namespace {

QFrame* makeRule(const QString& name, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setObjectName(name);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

QLineEdit* makeEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// The memo shows LF; the system's notes keep CR LF.
QByteArray memoText(const QPlainTextEdit* memo) {
    // toPlainText gives only LF breaks, so each one becomes CR LF: "a\nb" turns into "a\r\nb".
    QByteArray text = typedText(memo->toPlainText());
    text.replace("\n", "\r\n");
    return text;
}

QString shownNotes(const QByteArray& notes) {
    QByteArray text = notes;
    // CR LF is folded first, then any lone CR, so "a\r\nb\rc" becomes "a\nb\nc". In the other
    // order, one CR LF would turn into two breaks.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return shownText(text);
}

}  // namespace

UserPasswordDialog::UserPasswordDialog(WizardInteraction& ui, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("TFormUserPassword"));
    setWindowTitle(QStringLiteral("Add User"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    EdtUser = makeEdit(QStringLiteral("EdtUser"), this);
    EdtPassword = makeEdit(QStringLiteral("EdtPassword"), this);
    EdtEmail = makeEdit(QStringLiteral("EdtEmail"), this);
    EdtFullName = makeEdit(QStringLiteral("EdtFullName"), this);
    MemoNotes = new QPlainTextEdit(this);
    MemoNotes->setObjectName(QStringLiteral("MemoNotes"));
    // Tab moves focus on instead of inserting a tab character, so the tab chain can pass through
    // the memo.
    MemoNotes->setTabChangesFocus(true);
    LblUser = makeLabel(QStringLiteral("User:"), QStringLiteral("LblUser"), this);
    LblPassword = makeLabel(QStringLiteral("Password:"), QStringLiteral("LblPassword"), this);
    LblEmail = makeLabel(QStringLiteral("Email:"), QStringLiteral("LblEmail"), this);
    LblFullName = makeLabel(QStringLiteral("Full Name:"), QStringLiteral("LblFullName"), this);
    LblNotes = makeLabel(QStringLiteral("Notes:"), QStringLiteral("LblNotes"), this);
    LblUser->setBuddy(EdtUser);
    LblPassword->setBuddy(EdtPassword);
    LblEmail->setBuddy(EdtEmail);
    LblFullName->setBuddy(EdtFullName);
    LblNotes->setBuddy(MemoNotes);

    BtnEmail = new QToolButton(this);
    BtnEmail->setObjectName(QStringLiteral("BtnEmail"));
    BtnEmail->setText(QStringLiteral("@"));
    BtnEmail->setToolTip(QStringLiteral("Send Email To This User"));
    Bevel1 = makeRule(QStringLiteral("Bevel1"), this);
    BtnGeneratePassword = new QToolButton(this);
    BtnGeneratePassword->setObjectName(QStringLiteral("BtnGeneratePassword"));
    BtnGeneratePassword->setText(QStringLiteral("Random"));
    BtnGeneratePassword->setToolTip(QStringLiteral("Generate Random Password"));
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    Bevel2 = makeRule(QStringLiteral("Bevel2"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(LblUser, 0, 0, Qt::AlignRight);
    grid->addWidget(EdtUser, 0, 1);
    grid->addWidget(LblPassword, 1, 0, Qt::AlignRight);
    grid->addWidget(EdtPassword, 1, 1);
    grid->addWidget(BtnGeneratePassword, 1, 2);
    LblPasswordStrength = new PasswordStrengthLabel(this);
    grid->addWidget(LblPasswordStrength, 2, 1);
    grid->addWidget(Bevel1, 3, 0, 1, 3);
    grid->addWidget(LblEmail, 4, 0, Qt::AlignRight);
    grid->addWidget(EdtEmail, 4, 1);
    grid->addWidget(BtnEmail, 4, 2);
    grid->addWidget(LblFullName, 5, 0, Qt::AlignRight);
    grid->addWidget(EdtFullName, 5, 1);
    grid->addWidget(LblNotes, 6, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(MemoNotes, 6, 1);
    // The user field is at least about 32 average characters wide.
    EdtUser->setMinimumWidth(EdtUser->fontMetrics().averageCharWidth() * 32);
    // The memo is fixed at five text lines high.
    MemoNotes->setFixedHeight(MemoNotes->fontMetrics().lineSpacing() * 5);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Bevel2);
    layout->addLayout(buttons);

    // Focus moves down the form and visits each field's button right after the field.
    setTabChain({EdtUser, EdtPassword, BtnGeneratePassword, EdtEmail, BtnEmail, EdtFullName,
                 MemoNotes, BtnOk, BtnCancel});
    focusOnShow(this, EdtUser);
    // The dialog is locked to its layout's size, matching the fixed-size window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(EdtUser, &QLineEdit::textChanged, this, &UserPasswordDialog::EdtUserChange);
    // Both edits feed one slot, because OK depends on both of them and the strength label on the
    // password.
    connect(EdtPassword, &QLineEdit::textChanged, this, &UserPasswordDialog::EdtUserChange);
    connect(BtnEmail, &QToolButton::clicked, this, &UserPasswordDialog::BtnEmailClick);
    connect(BtnGeneratePassword, &QToolButton::clicked, this,
            &UserPasswordDialog::BtnGeneratePasswordClick);
    // All edits start empty, so OK starts disabled.
    BtnOk->setEnabled(false);
}

void UserPasswordDialog::setUser(const TUserList& user) {
    EdtUser->setText(shownText(user.User));
    EdtPassword->setText(shownText(user.Password));
    EdtEmail->setText(shownText(user.Email));
    EdtFullName->setText(shownText(user.FullName));
    MemoNotes->setPlainText(shownNotes(user.Notes));
    // Called directly because setting an unchanged text emits no textChanged, and both OK and the
    // strength label must match the new user.
    EdtUserChange();
}

TUserList UserPasswordDialog::typedUser() const {
    return TUserList{typedText(EdtUser->text()), typedText(EdtPassword->text()),
                     typedText(EdtEmail->text()), typedText(EdtFullName->text()),
                     memoText(MemoNotes)};
}

void UserPasswordDialog::EdtUserChange() {
    LblPasswordStrength->showFor(typedText(EdtPassword->text()));
    // Blanks are trimmed from the typed bytes, so a user made only of spaces keeps OK off.
    BtnOk->setEnabled(!trimBlanks(typedText(EdtUser->text())).isEmpty() &&
                      !trimBlanks(typedText(EdtPassword->text())).isEmpty());
}

void UserPasswordDialog::BtnEmailClick() {
    // The address is only ever the path of a mailto address, never a scheme
    // or a program of its own.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Surrounding blanks are trimmed before the text becomes the path.
    url.setPath(shownText(trimBlanks(typedText(EdtEmail->text()))));
    m_ui.openUrl(url);
}

void UserPasswordDialog::BtnGeneratePasswordClick() {
    // The generated text is shown through shownText like the other fields. setText then fires
    // textChanged, which refreshes OK and the strength label.
    EdtPassword->setText(shownText(RandomString(0, RandomCharsAny, RandomCaseAny)));
}

}  // namespace selvane

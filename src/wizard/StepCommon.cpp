/*
 * Small builders shared by the step panels and dialogs. They make named labels and check boxes,
 * build a step's heading above a body layout, chain the tab order, and move the focus into a
 * chosen field each time a dialog shows. Two helpers convert between byte texts and widget text
 * through Latin-1.
 */
#include "wizard/StepCommon.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace selvane {

QLabel* makeLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text keeps a string containing markup characters from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QCheckBox* makeCheckBox(const QString& text, const QString& objectName, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    return box;
}

QVBoxLayout* makeStepLayout(QWidget* panel, const QString& panelName, QLabel*& logo,
                            const QString& logoName, const QString& logoText, QLabel*& content,
                            const QString& contentName, const QString& contentText) {
    panel->setObjectName(panelName);
    logo = makeLabel(logoText, logoName, panel);
    QFont font = logo->font();
    font.setBold(true);
    // The heading is 1.4 times the panel's font size; for example, 9 pt becomes 12.6 pt.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    logo->setFont(font);
    content = makeLabel(contentText, contentName, panel);
    content->setWordWrap(true);

    auto* rule = new QFrame(panel);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(logo);
    outer->addWidget(content);
    outer->addWidget(rule);
    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    // A stretch of 1 gives the body all the height left below the heading, text and rule.
    outer->addLayout(body, 1);
    return body;
}

// Each widget is chained to the one before it: {a, b, c} sets a→b and then b→c. A list with zero
// or one widget changes nothing.
void setTabChain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

namespace {

// Puts the focus into one field whenever its dialog is shown.
class FocusOnShow : public QObject {
public:
    // The filter is parented to the dialog, so it is deleted together with it.
    FocusOnShow(QDialog* dialog, QWidget* field) : QObject(dialog), m_field(field) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            m_field->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(m_field)) {
                edit->selectAll();
            } else if (auto* combo = qobject_cast<QComboBox*>(m_field); combo && combo->lineEdit()) {
                combo->lineEdit()->selectAll();
            } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(m_field)) {
                spin->selectAll();
            }
        }
        // Passing the event on to the base class lets the dialog still receive its Show event.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_field;
};

}  // namespace

void focusOnShow(QDialog* dialog, QWidget* field) {
    dialog->installEventFilter(new FocusOnShow(dialog, field));
}

QString shownText(const QByteArray& bytes) {
    // Latin-1 maps each byte 0 to 255 to one character, so any byte string survives the round trip
    // through a widget.
    return QString::fromLatin1(bytes);
}

QByteArray typedText(const QString& text) {
    // Characters beyond Latin-1 cannot be kept as one byte each, and Qt replaces them in the
    // conversion.
    return text.toLatin1();
}

}  // namespace selvane

/*
 * Makes a QLabel act as a link: it emits clicked on a left-button release inside itself or on
 * Space, Return or Enter. makeLinkLabel builds one styled as an underlined, link-coloured label
 * that the Tab key can reach.
 */
#include "wizard/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace selvane {

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the label and released outside it does not count. Other buttons
    // go on to QLabel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    // Keys arrive only while the label has focus. makeLinkLabel grants it with TabFocus, while a
    // plain ClickLabel keeps QLabel's default of NoFocus.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

ClickLabel* makeLinkLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new ClickLabel(text, parent);
    label->setObjectName(objectName);
    label->setFocusPolicy(Qt::TabFocus);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    label->setForegroundRole(QPalette::Link);
    return label;
}

}  // namespace selvane

#pragma once

#include <QLabel>

namespace selvane {

// A label that acts like a link: hand cursor, clicked by the mouse, and, when
// it takes keyboard focus, by Enter or Space.
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A link label in the look of a web link (underlined, link colour), reachable
// with the Tab key.
ClickLabel* makeLinkLabel(const QString& text, const QString& objectName, QWidget* parent);

}  // namespace selvane

#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <initializer_list>
#include <vector>

namespace selvane {

class ClickLabel;

// The small square beside a step's name; yellow, lime for the current step.
class StepMarker : public QWidget {
    Q_OBJECT

public:
    explicit StepMarker(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// The picture on the left of the wizard that names the steps of the current
// path and marks the current one. The Lock path has six steps, the Un-lock
// path three (0, 1 and 5); clicking a step's name asks to jump there.
class StepPicture : public QWidget {
    Q_OBJECT

public:
    static const QColor kBackground;
    static const QColor kMarker;
    static const QColor kCurrentMarker;

    explicit StepPicture(QWidget* parent = nullptr);

    void showLockPath(bool lockPath);
    void markStep(int step);

    QWidget* PnlLogoLock;
    QWidget* PnlLogoRestore;

Q_SIGNALS:
    void stepClicked(int step);

private:
    struct Item {
        ClickLabel* label;
        StepMarker* marker;
        int step;
    };
    QWidget* makePanel(const QString& objectName, std::vector<Item>& items,
                       std::initializer_list<std::array<const char16_t*, 3>> rows,
                       std::initializer_list<int> steps);

    std::vector<Item> m_items;  // both panels
};

}  // namespace selvane

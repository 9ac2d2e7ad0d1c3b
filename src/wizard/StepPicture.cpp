/*
 * Draws the wizard's left-hand step list. Two panels sit in one stacked layout, one for each path,
 * and every row pairs a coloured square with a clickable name. All rows of both panels share one
 * item list. markStep recolours and bolds rows by step number, and a click on a name emits that
 * row's step. The width is fixed once, from the widest name in bold.
 */
#include "wizard/StepPicture.h"

#include "wizard/ClickLabel.h"

#include <QGridLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace selvane {

const QColor StepPicture::kBackground{58, 109, 165};
const QColor StepPicture::kMarker{255, 255, 0};
const QColor StepPicture::kCurrentMarker{0, 255, 0};

StepMarker::StepMarker(QWidget* parent) : QWidget(parent), m_color(StepPicture::kMarker) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StepMarker::setColor(const QColor& color) {
    // Returning early on an unchanged colour avoids a repaint when markStep touches every item.
    if (m_color == color) return;
    m_color = color;
    update();
}

QSize StepMarker::sizeHint() const {
    // The square is half the font height but at least 8 pixels: a 16-pixel font gives 8, and a
    // 20-pixel font gives 10.
    const int side = qMax(8, fontMetrics().height() / 2);
    return {side, side};
}

void StepMarker::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    painter.setPen(QColor(30, 60, 95));
    // Shrinking the rectangle by one pixel keeps the right and bottom border lines inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

StepPicture::StepPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StepPicture"));
    PnlLogoLock = makePanel(QStringLiteral("PnlLogoLock"), m_items,
                            {{u"LblPicStart", u"Welcome", u"Shape1"},
                             {u"LblPicFiles", u"Select Files", u"Shape2"},
                             {u"LblPicPassword", u"Password", u"Shape3"},
                             {u"LblPicOptions", u"Options", u"Shape4"},
                             {u"LblPicStyle", u"Style", u"Shape5"},
                             {u"LblPicEnd", u"Lock Files", u"Shape6"}},
                            {0, 1, 2, 3, 4, 5});
    PnlLogoRestore = makePanel(QStringLiteral("PnlLogoRestore"), m_items,
                               {{u"LblPicRestoreStart", u"Welcome", u"ShapeRestore1"},
                                {u"LblPicRestoreFiles", u"Select Files", u"ShapeRestore2"},
                                {u"LblPicRestoreEnd", u"Un-lock Files", u"ShapeRestore6"}},
                               {0, 1, 5});
    // Both panels take the same place; only the one of the current path shows.
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(PnlLogoLock);
    stack->addWidget(PnlLogoRestore);
    // The stacked layout is this widget's layout, which showLockPath depends on when it casts
    // layout().
    showLockPath(true);

    // Wide enough for the longest name in bold, so marking a step never moves the pages.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const Item& item : m_items) widest = qMax(widest, metrics.horizontalAdvance(item.label->text()));
    // The width adds the panel margins (2 × 18), the grid spacing (10), the marker width and 8
    // spare pixels. With a widest name of 90 and an 8-pixel marker, that is 90 + 36 + 10 + 8 + 8 =
    // 152.
    setFixedWidth(widest + 2 * 18 + 10 + m_items.front().marker->sizeHint().width() + 8);
}

// rows and steps are paired by position, so both lists must have the same length. The Un-lock rows
// carry the Lock path's step numbers 0, 1 and 5.
QWidget* StepPicture::makePanel(const QString& objectName, std::vector<Item>& items,
                                std::initializer_list<std::array<const char16_t*, 3>> rows,
                                std::initializer_list<int> steps) {
    auto* panel = new QWidget(this);
    panel->setObjectName(objectName);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(palette);

    auto* title = new QLabel(QStringLiteral("Selvane"), panel);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    auto step = steps.begin();
    int row = 0;
    for (const auto& texts : rows) {
        auto* marker = new StepMarker(panel);
        marker->setObjectName(QString::fromUtf16(texts[2]));
        auto* label = new ClickLabel(QString::fromUtf16(texts[1]), panel);
        label->setObjectName(QString::fromUtf16(texts[0]));
        const int target = *step++;
        // target is captured by value, so each name emits its own step even though the loop
        // variable moves on.
        connect(label, &ClickLabel::clicked, this, [this, target] { Q_EMIT stepClicked(target); });
        grid->addWidget(marker, row, 0, Qt::AlignVCenter);
        grid->addWidget(label, row, 1, Qt::AlignVCenter);
        items.push_back(Item{label, marker, target});
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addWidget(title);
    layout->addSpacing(24);
    layout->addLayout(grid);
    layout->addStretch(1);
    return panel;
}

// Only the panel of the requested path becomes visible; the items of the other panel keep their
// marks.
void StepPicture::showLockPath(bool lockPath) {
    auto* stack = static_cast<QStackedLayout*>(layout());
    stack->setCurrentWidget(lockPath ? PnlLogoLock : PnlLogoRestore);
}

// Rows of both panels are updated, so switching paths later shows the right mark. A step with no
// row in a panel, such as 3 on the Un-lock path, leaves every row of that panel unmarked.
void StepPicture::markStep(int step) {
    for (const Item& item : m_items) {
        const bool current = item.step == step;
        QFont font = item.label->font();
        font.setBold(current);
        item.label->setFont(font);
        item.marker->setColor(current ? kCurrentMarker : kMarker);
    }
}

}  // namespace selvane

/*
 * Builds the non-modal Find user window and runs each search through a UserFinder kept across
 * searches. openAt primes the finder with the current row and places the window only when it is
 * not yet visible. Each Find next builds a FindQuery from the controls and asks the finder for a
 * row of UserList. It then selects and scrolls to that row in the table view and moves the window
 * off it. Cancel only hides the window, so the typed text and options remain for the next openAt.
 */
#include "wizard/FindUserDialog.h"

#include "base/UserInteraction.h"
#include "lists/UserList.h"
#include "wizard/StepCommon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace selvane {

FindUserDialog::FindUserDialog(UserList& users, QTableView& view, UserInteraction& ui,
                             QWidget* parent)
    : QDialog(parent), m_users(users), m_view(view), m_ui(ui) {
    setObjectName(QStringLiteral("TFormFindUser"));
    setWindowTitle(QStringLiteral("Find user"));
    // The window stays on top of the main window and has no resize or maximise controls; with
    // setModal(false) the table stays usable while it is open.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setModal(false);

    LblTextToFind = makeLabel(QStringLiteral("Text to find:"), QStringLiteral("LblTextToFind"), this);
    EditTextToFind = new QLineEdit(this);
    EditTextToFind->setObjectName(QStringLiteral("EditTextToFind"));
    LblTextToFind->setBuddy(EditTextToFind);
    BtnFindNext = new QPushButton(QStringLiteral("Find next"), this);
    BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
    BtnFindNext->setDefault(true);
    // Disabled until the typed text passes UserFinder::canSearch; the field starts empty, and
    // textChanged fires only on edits.
    BtnFindNext->setEnabled(false);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    RdoDirection = new QGroupBox(QStringLiteral("Direction"), this);
    RdoDirection->setObjectName(QStringLiteral("RdoDirection"));
    ChkCaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), this);
    ChkCaseSensitive->setObjectName(QStringLiteral("ChkCaseSensitive"));
    RdoUp = new QRadioButton(QStringLiteral("Up"), RdoDirection);
    RdoUp->setObjectName(QStringLiteral("RdoUp"));
    RdoDown = new QRadioButton(QStringLiteral("Down"), RdoDirection);
    RdoDown->setObjectName(QStringLiteral("RdoDown"));
    RdoDown->setChecked(true);
    LblFieldToFind = makeLabel(QStringLiteral("Field to find:"), QStringLiteral("LblFieldToFind"), this);
    CmbFieldToFind = new QComboBox(this);
    CmbFieldToFind->setObjectName(QStringLiteral("CmbFieldToFind"));
    // The order of these items has to match FindField, because query() casts the current index
    // straight to it.
    CmbFieldToFind->addItems({QStringLiteral("All fields"), QStringLiteral("User"),
                              QStringLiteral("Password"), QStringLiteral("Email"),
                              QStringLiteral("Full name"), QStringLiteral("Notes")});
    LblFieldToFind->setBuddy(CmbFieldToFind);

    auto* directions = new QHBoxLayout(RdoDirection);
    directions->addWidget(RdoUp);
    directions->addWidget(RdoDown);

    auto* grid = new QGridLayout;
    grid->addWidget(LblTextToFind, 0, 0);
    grid->addWidget(EditTextToFind, 0, 1, 1, 2);
    grid->addWidget(BtnFindNext, 0, 3);
    grid->addWidget(LblFieldToFind, 1, 0);
    grid->addWidget(CmbFieldToFind, 1, 1);
    grid->addWidget(BtnCancel, 1, 3);
    grid->addWidget(ChkCaseSensitive, 2, 0, 1, 2, Qt::AlignBottom);
    grid->addWidget(RdoDirection, 2, 2, 1, 2);
    // About 26 average characters wide; with SetFixedSize below, the window keeps its size hint
    // and cannot be resized.
    EditTextToFind->setMinimumWidth(EditTextToFind->fontMetrics().averageCharWidth() * 26);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    setTabChain({EditTextToFind, BtnFindNext, CmbFieldToFind, BtnCancel, ChkCaseSensitive, RdoUp,
                 RdoDown});
    focusOnShow(this, EditTextToFind);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(EditTextToFind, &QLineEdit::textChanged, this, &FindUserDialog::EditTextToFindChange);
    connect(BtnFindNext, &QPushButton::clicked, this, &FindUserDialog::BtnFindNextClick);
    connect(BtnCancel, &QPushButton::clicked, this, &FindUserDialog::BtnCancelClick);
}

void FindUserDialog::openAt(int selectedRow) {
    m_finder.open(selectedRow);
    // Placed only when not already visible, so a window the user has moved stays where it is.
    if (!isVisible()) placeBesideWindow();
    show();
    raise();
    activateWindow();
}

FindQuery FindUserDialog::query() const {
    FindQuery q;
    q.text = typedText(EditTextToFind->text());
    // currentIndex is -1 when nothing is chosen; qMax turns that into 0, the first entry (All
    // fields).
    q.field = static_cast<FindField>(qMax(CmbFieldToFind->currentIndex(), 0));
    q.caseSensitive = ChkCaseSensitive->isChecked();
    // The search goes down unless Up is checked.
    q.down = !RdoUp->isChecked();
    return q;
}

void FindUserDialog::EditTextToFindChange() {
    BtnFindNext->setEnabled(UserFinder::canSearch(typedText(EditTextToFind->text())));
}

void FindUserDialog::BtnFindNextClick() {
    const int row = m_finder.findNext(m_users.users(), query(), m_ui);
    // A negative row leaves the selection and the window as they are.
    if (row < 0) return;
    m_view.setFocus();
    // ClearAndSelect with Rows replaces any earlier selection with the whole found row and makes
    // it current.
    m_view.selectionModel()->setCurrentIndex(
        m_users.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view.scrollTo(m_users.index(row, 0));
    m_view.viewport()->update();
    // The rect is taken after scrollTo, so it is the row's place on screen. It is widened to the
    // viewport's full width and mapped to global coordinates, the ones frameGeometry uses, before
    // keepClearOf.
    const QRect rowArea = m_view.visualRect(m_users.index(row, 0));
    keepClearOf(QRect(m_view.viewport()->mapToGlobal(QPoint(0, rowArea.top())),
                      QSize(m_view.viewport()->width(), rowArea.height())));
}

namespace {

QRect availableArea(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    // A widget with no screen gives an invalid QRect, which the placing code reads as no screen
    // limits.
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void FindUserDialog::placeBesideWindow() {
    // adjustSize runs first so that sizeHint reflects the laid-out controls before the window is
    // first shown.
    adjustSize();
    const QSize size = sizeHint();
    const QRect main = m_view.window()->frameGeometry();
    const QRect screen = availableArea(*m_view.window());
    const int gap = 8;
    const int top = m_view.mapToGlobal(QPoint(0, 0)).y();
    // Example: for a main window from x 100 to 899 and a 350-wide window on a screen ending at
    // 1919, x = 907; 907 + 350 = 1257 fits, so the window sits to the right, level with the
    // table's top.
    QPoint place(main.right() + gap, top);
    // Without a valid screen, the right-hand place is kept.
    if (screen.isValid() && place.x() + size.width() > screen.right()) {
        place.setX(main.left() - gap - size.width());
        if (place.x() < screen.left()) {
            // No room on either side: over the main window's lower edge.
            place = QPoint(main.left() + (main.width() - size.width()) / 2,
                           main.bottom() - size.height());
        }
    }
    move(place);
}

void FindUserDialog::keepClearOf(const QRect& area) {
    QRect frame = frameGeometry();
    // Nothing moves when the window does not cover the row.
    if (!frame.intersects(area)) return;
    const QRect screen = availableArea(*this);
    const int gap = 4;
    // Below the row where it fits, else above it.
    frame.moveTop(area.bottom() + gap);
    if (screen.isValid() && frame.bottom() > screen.bottom()) {
        frame.moveBottom(area.top() - gap);
    }
    move(frame.topLeft());
}

void FindUserDialog::BtnCancelClick() {
    // Hides instead of closing, so the controls keep their values and m_finder keeps its state for
    // the next openAt.
    hide();
}

}  // namespace selvane

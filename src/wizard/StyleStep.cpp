/*
 * Builds step 4 of the wizard: a heading, a tab widget holding the template list of one password
 * mode, and a help link. makePage creates the same set of widgets for each mode: a list, four
 * buttons and a context menu. Both sets are kept in TemplatePage structs and copied into public
 * fields. showMode swaps which of the two sheets is the single tab, while both sets of widgets
 * stay alive.
 */
#include "wizard/StyleStep.h"

#include "wizard/ClickLabel.h"
#include "wizard/StepCommon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace selvane {

StyleStep::StyleStep(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep4"), LblStep4Logo, QStringLiteral("LblStep4Logo"),
        QStringLiteral("Step 4"), LblStep4Content, QStringLiteral("LblStep4Content"),
        QStringLiteral("Select a template file to customize the color and layout style of the "
                       "login page."));
    LblStep4Notes =
        makeLinkLabel(QStringLiteral("How to customize the login page with your own template file?"),
                      QStringLiteral("LblStep4Notes"), this);
    PageControlTemplate = new QTabWidget(this);
    PageControlTemplate->setObjectName(QStringLiteral("PageControlTemplate"));
    // Both pages are built first; showMode then puts only the single-mode sheet into the tab
    // widget.
    m_single = makePage(QStringLiteral("Single"), QStringLiteral("Single Password Mode"));
    m_multi = makePage(QStringLiteral("Multi"), QStringLiteral("Multi User/Password Mode"));
    TabSheetTemplateSingle = m_single.sheet;
    TabSheetTemplateMulti = m_multi.sheet;
    LvwSingle = m_single.list;
    LvwMulti = m_multi.list;
    BtnSingleAdd = m_single.add;
    BtnSingleDel = m_single.del;
    BtnSingleEdit = m_single.edit;
    BtnSingleStylePreview = m_single.preview;
    BtnMultiAdd = m_multi.add;
    BtnMultiDel = m_multi.del;
    BtnMultiEdit = m_multi.edit;
    BtnMultiStylePreview = m_multi.preview;
    showMode(true);

    TemplateArea = new QVBoxLayout;
    TemplateArea->addWidget(PageControlTemplate, 1);
    // A stretch of 1 lets the template list take the free height, while the help link stays at its
    // natural size below it.
    body->addLayout(TemplateArea, 1);
    body->addWidget(LblStep4Notes, 0, Qt::AlignLeft);
    connect(LblStep4Notes, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::CustomTemplates); });
}

// The suffix makes the object names: "Single" gives LvwSingle, BtnSingleAdd and PopupMenuSingle.
// The caption is stored as the sheet's window title, and showMode uses it as the tab text.
StyleStep::TemplatePage StyleStep::makePage(const QString& suffix, const QString& caption) {
    TemplatePage made{};
    made.sheet = new QWidget(this);
    made.sheet->setObjectName(QStringLiteral("TabSheetTemplate") + suffix);
    made.sheet->setWindowTitle(caption);
    made.list = new QTreeView(made.sheet);
    made.list->setObjectName(QStringLiteral("Lvw") + suffix);
    made.list->setRootIsDecorated(false);
    made.list->setItemsExpandable(false);
    made.list->setSelectionMode(QAbstractItemView::SingleSelection);
    made.list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A name can be edited in place, as in a list of files.
    made.list->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    made.list->setContextMenuPolicy(Qt::CustomContextMenu);
    made.list->header()->setStretchLastSection(true);

    // The lambda reads made by reference, so made.sheet must already exist before the first button
    // is created.
    auto button = [&made, &suffix](const QString& role, const QString& text, const QString& hint) {
        auto* created = new QPushButton(text, made.sheet);
        created->setObjectName(QStringLiteral("Btn") + suffix + role);
        created->setToolTip(hint);
        return created;
    };
    made.add = button(QStringLiteral("Add"), QStringLiteral("Add"), QStringLiteral("Add a template."));
    made.del = button(QStringLiteral("Del"), QStringLiteral("Remove"),
                      QStringLiteral("Remove selected template."));
    made.edit = button(QStringLiteral("Edit"), QStringLiteral("Edit"),
                       QStringLiteral("Edit selected template."));
    made.preview = button(QStringLiteral("StylePreview"), QStringLiteral("Preview"),
                          QStringLiteral("Preview the template with default web browser."));

    made.menu = new QMenu(made.sheet);
    made.menu->setObjectName(QStringLiteral("PopupMenu") + suffix);
    made.menuAdd = made.menu->addAction(QStringLiteral("Add"));
    made.menuEdit = made.menu->addAction(QStringLiteral("Edit"));
    made.menuPreview = made.menu->addAction(QStringLiteral("Preview"));
    made.menu->addSeparator();
    made.menuDelete = made.menu->addAction(QStringLiteral("Delete"));
    // The menu is the context object, so the connection ends when the menu is destroyed.
    connect(made.list, &QWidget::customContextMenuRequested, made.menu,
            [list = made.list, menu = made.menu](const QPoint& at) {
                // The request gives a position in viewport coordinates, and it is mapped to the
                // screen so the menu opens at the click.
                menu->popup(list->viewport()->mapToGlobal(at));
            });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* created : {made.add, made.del, made.edit, made.preview}) {
        buttons->addWidget(created);
    }
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(made.sheet);
    layout->addWidget(made.list, 1);
    layout->addLayout(buttons);
    return made;
}

void StyleStep::showMode(bool singleMode) {
    const TemplatePage& shown = page(singleMode);
    // Nothing changes when the only tab is already the wanted sheet, which avoids removing and
    // re-adding it.
    if (PageControlTemplate->count() == 1 && PageControlTemplate->widget(0) == shown.sheet) return;
    while (PageControlTemplate->count() > 0) PageControlTemplate->removeTab(0);
    PageControlTemplate->addTab(shown.sheet, shown.sheet->windowTitle());
    // The sheet that is not in the tab widget is hidden explicitly, so it never shows on its own.
    m_single.sheet->setVisible(singleMode);
    m_multi.sheet->setVisible(!singleMode);
}

}  // namespace selvane

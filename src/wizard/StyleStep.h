#pragma once

#include "wizard/HelpPages.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeView;
class QVBoxLayout;

namespace selvane {

class ClickLabel;

// Step 4: the login page template of the current password mode.
class StyleStep : public QWidget {
    Q_OBJECT

public:
    explicit StyleStep(QWidget* parent = nullptr);

    QLabel* LblStep4Logo;
    QLabel* LblStep4Content;
    ClickLabel* LblStep4Notes;
    // Where the two template lists sit.
    QVBoxLayout* TemplateArea;

    // The templates of one password mode: its list, buttons and context menu.
    struct TemplatePage {
        QWidget* sheet;
        QTreeView* list;
        QPushButton* add;
        QPushButton* del;
        QPushButton* edit;
        QPushButton* preview;
        QMenu* menu;
        QAction* menuAdd;
        QAction* menuEdit;
        QAction* menuPreview;
        QAction* menuDelete;
    };
    TemplatePage& page(bool singleMode) { return singleMode ? m_single : m_multi; }
    // Shows the tab of the current password mode only.
    void showMode(bool singleMode);

    QTabWidget* PageControlTemplate;
    QWidget* TabSheetTemplateSingle;
    QWidget* TabSheetTemplateMulti;
    QTreeView* LvwSingle;
    QTreeView* LvwMulti;
    QPushButton* BtnSingleAdd;
    QPushButton* BtnSingleDel;
    QPushButton* BtnSingleEdit;
    QPushButton* BtnSingleStylePreview;
    QPushButton* BtnMultiAdd;
    QPushButton* BtnMultiDel;
    QPushButton* BtnMultiEdit;
    QPushButton* BtnMultiStylePreview;

Q_SIGNALS:
    void helpRequested(selvane::HelpPage page);

private:
    TemplatePage makePage(const QString& suffix, const QString& caption);

    TemplatePage m_single;
    TemplatePage m_multi;
};

}  // namespace selvane

#pragma once

#include "wizard/HelpPages.h"

#include <QWidget>

class QLabel;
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

Q_SIGNALS:
    void helpRequested(selvane::HelpPage page);
};

}  // namespace selvane

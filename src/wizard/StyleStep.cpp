#include "wizard/StyleStep.h"

#include "wizard/ClickLabel.h"
#include "wizard/StepCommon.h"

#include <QLabel>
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
    TemplateArea = new QVBoxLayout;
    body->addLayout(TemplateArea, 1);
    body->addStretch(1);
    body->addWidget(LblStep4Notes, 0, Qt::AlignLeft);
    connect(LblStep4Notes, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::CustomTemplates); });
}

}  // namespace selvane

/*
 * Builds a small fixed-size, non-modal window with a label and a thin progress bar, both reachable
 * by name for whoever drives the job.
 */
#include "wizard/TFormProgressBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace selvane {

TFormProgressBar::TFormProgressBar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormProgressBar"));
    setWindowTitle(QStringLiteral("Processing..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    LblCreating = new QLabel(QStringLiteral("Processing..."), this);
    LblCreating->setObjectName(QStringLiteral("LblCreating"));
    ProgressBarCreate = new QProgressBar(this);
    ProgressBarCreate->setObjectName(QStringLiteral("ProgressBarCreate"));
    // The percentage text is hidden, and the bar is capped at 12 pixels high to suit the 320 × 80
    // window.
    ProgressBarCreate->setTextVisible(false);
    ProgressBarCreate->setMaximumHeight(12);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblCreating);
    layout->addWidget(ProgressBarCreate);
    setFixedSize(320, 80);
}

}  // namespace selvane

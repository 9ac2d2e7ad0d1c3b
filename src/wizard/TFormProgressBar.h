#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace selvane {

// The progress of one job, shown without blocking. Closing it only hides it;
// the job goes on.
class TFormProgressBar : public QDialog {
    Q_OBJECT

public:
    explicit TFormProgressBar(QWidget* parent = nullptr);

    QLabel* LblCreating;
    QProgressBar* ProgressBarCreate;
};

}  // namespace selvane

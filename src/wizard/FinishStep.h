#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace selvane {

// Step 5: the Lock or Un-lock button and the files the last job handled.
class FinishStep : public QWidget {
    Q_OBJECT

public:
    explicit FinishStep(QWidget* parent = nullptr);

    // Lock path or Un-lock path: the button, the explanation and the tools.
    void showLockPath(bool lockPath);

    QLabel* LblStep5Logo;
    QLabel* LblStep5Content;
    QPushButton* BtnCreate;
    QLabel* LblLockedView;
    QToolButton* TbnRestore;
    QToolButton* TbnRestoreAll;
    // Where the list of locked files sits.
    QVBoxLayout* LockedViewArea;
};

}  // namespace selvane

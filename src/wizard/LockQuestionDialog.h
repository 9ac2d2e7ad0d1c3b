#pragma once

#include "base/UserInteraction.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace selvane {

// "This file has been locked before:": restore and re-lock, or skip, for this
// page or for every locked page of the job. Created once and reused.
class LockQuestionDialog : public QDialog {
    Q_OBJECT

public:
    explicit LockQuestionDialog(QWidget* parent = nullptr);

    // Fills the dialog for a page: the restore choice selected, "Apply for all
    // locked files" ticked.
    void prepare(const QString& pagePath);
    // The answer the dialog holds after it closed with the given result.
    LockedBeforeReply reply(int dialogResult) const;

    QLabel* LblQueryLock;
    QLabel* LblLockedFile;
    QRadioButton* RdoRestoreAndRelock;
    QRadioButton* RdoSkip;
    QCheckBox* ChkAllFiles;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};

}  // namespace selvane

#pragma once

#include "base/UserInteraction.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace selvane {

// The error of one page of an un-lock job: OK goes on, "Cancel Restore" ends the
// job. Created once and reused; the check box keeps the state the user left.
class RestoreErrorDialog : public QDialog {
    Q_OBJECT

public:
    explicit RestoreErrorDialog(QWidget* parent = nullptr);

    void prepare(const QString& errorText);
    RestoreErrorReply reply(int dialogResult) const;

    QLabel* ImgPic;
    QLabel* LblErrMsg;
    QCheckBox* ChkDoNotPopup;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};

}  // namespace selvane

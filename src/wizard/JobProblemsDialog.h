#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace selvane {

// The problems of a job as one text grouped by reason: each reason once,
// followed by what it stopped, one line each; a problem without a reason
// stands by itself.
QString GroupedProblems(const QStringList& problems);

// What a job could not do, in one list at its end instead of a box per page,
// grouped by reason. The list can be selected and
// copied, and "Copy" puts all of it on the clipboard.
class JobProblemsDialog : public QDialog {
    Q_OBJECT

public:
    JobProblemsDialog(const QString& verb, const QStringList& problems, QWidget* parent = nullptr);

    // The entries as one text, one paragraph a reason.
    QString problemsText() const;

    QLabel* LblSummary;
    QPlainTextEdit* EdtProblems;
    QPushButton* BtnCopy;
    QPushButton* BtnOk;

private:
    void copyToClipboard();
};

}  // namespace selvane

#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace selvane {

// What a job could not do, in one list at its end instead of a box per page:
// each entry names the page (or file) and why. The list can be selected and
// copied, and "Copy" puts all of it on the clipboard.
class JobProblemsDialog : public QDialog {
    Q_OBJECT

public:
    JobProblemsDialog(const QString& verb, const QStringList& problems, QWidget* parent = nullptr);

    // The entries as one text, one paragraph an entry.
    QString problemsText() const;

    QLabel* LblSummary;
    QPlainTextEdit* EdtProblems;
    QPushButton* BtnCopy;
    QPushButton* BtnOk;

private:
    void copyToClipboard();
};

}  // namespace selvane

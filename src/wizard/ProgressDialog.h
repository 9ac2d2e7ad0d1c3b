#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace selvane {

// The progress of one job, shown without blocking: "Locking 12 of 300:
// members.html", the time since the job began, and Cancel, which asks the job
// to stop after the page it is working on. Closing the window is Cancel too.
class ProgressDialog : public QDialog {
    Q_OBJECT

public:
    // verb names the work, "Locking" or "Un-locking"; total is the page count.
    ProgressDialog(const QString& verb, int total, QWidget* parent = nullptr);

    QLabel* LblCreating;
    QProgressBar* ProgressBarCreate;
    QLabel* LblElapsed;
    QPushButton* BtnCancel;

    // The job starts on the page at this index (from 0).
    void showPage(int index, int total, const QString& pagePath);
    // The text for a page, as the label shows it before it is shortened to fit.
    static QString pageText(const QString& verb, int index, int total, const QString& pagePath);
    // "Elapsed time: 1:05".
    static QString elapsedText(qint64 milliseconds);

Q_SIGNALS:
    void cancelRequested();

protected:
    void reject() override;

private:
    void showElapsed();

    QString m_verb;
    QString m_fullText;
    QElapsedTimer m_clock;
    QTimer* m_tick;
};

}  // namespace selvane

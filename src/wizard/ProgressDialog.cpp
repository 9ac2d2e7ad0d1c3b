/*
 * Builds a non-blocking progress window for a job over a list of pages. The job reports each page
 * through showPage, which moves the bar and replaces the label text. A one-second timer updates
 * the elapsed time from a clock started in the constructor. Cancel, Escape and the close box all
 * lead to reject, which disables Cancel and emits cancelRequested once, leaving the window open.
 */
#include "wizard/ProgressDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace selvane {

ProgressDialog::ProgressDialog(const QString& verb, int total, QWidget* parent)
    : QDialog(parent), m_verb(verb), m_tick(new QTimer(this)) {
    setObjectName(QStringLiteral("TFormProgressBar"));
    setWindowTitle(QStringLiteral("Processing..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    LblCreating = new QLabel(this);
    LblCreating->setObjectName(QStringLiteral("LblCreating"));
    LblCreating->setTextFormat(Qt::PlainText);
    ProgressBarCreate = new QProgressBar(this);
    ProgressBarCreate->setObjectName(QStringLiteral("ProgressBarCreate"));
    ProgressBarCreate->setTextVisible(false);
    // A total of 0 would make the range 0 to 0, which QProgressBar shows as a busy indicator; the
    // floor of 1 gives an empty bar instead.
    ProgressBarCreate->setRange(0, qMax(total, 1));
    ProgressBarCreate->setValue(0);
    LblElapsed = new QLabel(this);
    LblElapsed->setObjectName(QStringLiteral("LblElapsed"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnCancel, &QPushButton::clicked, this, &ProgressDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LblElapsed, 1);
    bottom->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblCreating);
    layout->addWidget(ProgressBarCreate);
    layout->addLayout(bottom);

    const int width = fontMetrics().averageCharWidth() * 56;
    // Fixing the label's width to the dialog's inner width lets showPage shorten text against a
    // known width, even before the layout has run.
    setFixedWidth(width);
    LblCreating->setFixedWidth(width - layout->contentsMargins().left() -
                               layout->contentsMargins().right());
    m_fullText = m_verb + QStringLiteral("...");
    LblCreating->setText(m_fullText);

    m_clock.start();
    // Filling the elapsed label at once keeps it from being blank during the timer's first second.
    showElapsed();
    connect(m_tick, &QTimer::timeout, this, &ProgressDialog::showElapsed);
    m_tick->start(1000);
}

QString ProgressDialog::pageText(const QString& verb, int index, int total,
                                   const QString& pagePath) {
    // Verb "Un-locking", index 0, total 3 and path /site/a/news.html give "Un-locking 1 of 3:
    // news.html"; only the file name is kept.
    return verb + u' ' + QString::number(index + 1) + QStringLiteral(" of ") +
           QString::number(total) + QStringLiteral(": ") + QFileInfo(pagePath).fileName();
}

QString ProgressDialog::elapsedText(qint64 milliseconds) {
    const qint64 seconds = milliseconds / 1000;
    // 125999 ms gives 125 s, shown as 2:05; minutes are neither padded nor capped, so 3600000 ms
    // reads 60:00.
    return QStringLiteral("Elapsed time: ") + QString::number(seconds / 60) + u':' +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ProgressDialog::showPage(int index, int total, const QString& pagePath) {
    if (total > 0) ProgressBarCreate->setRange(0, total);
    // The value is clamped to the range, so an index past the total shows a full bar.
    ProgressBarCreate->setValue(qBound(0, index, ProgressBarCreate->maximum()));
    m_fullText = pageText(m_verb, index, total, pagePath);
    // A long file name is shortened in its middle rather than cut off.
    LblCreating->setText(
        LblCreating->fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, LblCreating->width()));
    LblCreating->setToolTip(pagePath);
}

void ProgressDialog::showElapsed() {
    LblElapsed->setText(elapsedText(m_clock.elapsed()));
}

void ProgressDialog::reject() {
    // The window stays until the job has ended; the job finishes its page first.
    if (!BtnCancel->isEnabled()) return;
    // With Cancel disabled, any later click, Escape or close returns above, so cancelRequested
    // goes out only once.
    BtnCancel->setEnabled(false);
    BtnCancel->setText(QStringLiteral("Cancelling..."));
    Q_EMIT cancelRequested();
}

}  // namespace selvane

#include "wizard/JobRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

namespace selvane {

// The job's side: everything it says goes to the window's thread.
class JobRunner::WorkerInteraction : public UserInteraction {
public:
    explicit WorkerInteraction(JobRunner& runner) : m_runner(runner) {}

    Reply message(MessageIcon icon, const QString& title, const QString& text,
                  MessageButtons buttons) override {
        Reply reply = buttons == MessageButtons::Ok ? Reply::Ok : Reply::Cancel;
        m_runner.onOwnThread([&] {
            if (!m_runner.m_abandoned) reply = m_runner.m_windowUi.message(icon, title, text, buttons);
        });
        return reply;
    }

    LockedBeforeReply askLockedBefore(const QString& pagePath) override {
        LockedBeforeReply reply;  // Cancel
        m_runner.onOwnThread([&] {
            if (!m_runner.m_abandoned) reply = m_runner.m_windowUi.askLockedBefore(pagePath);
        });
        return reply;
    }

    RestoreErrorReply reportRestoreError(const QString& errorText) override {
        RestoreErrorReply reply;
        reply.cancelRestore = true;
        m_runner.onOwnThread([&] {
            if (!m_runner.m_abandoned) reply = m_runner.m_windowUi.reportRestoreError(errorText);
        });
        return reply;
    }

    void progressBegin(int minimum, int maximum) override {
        m_total = maximum - minimum;
        m_sinceReport.invalidate();
    }

    // Coalesced: the first page is reported at once, later ones only when the
    // last report is old enough, so a fast job does not flood the window.
    void progressPage(int index, const QString& pagePath) override {
        if (m_sinceReport.isValid() && m_sinceReport.elapsed() < kProgressIntervalMs) return;
        m_sinceReport.start();
        Q_EMIT m_runner.progress(index, m_total, pagePath);
    }

    void progressEnd() override { Q_EMIT m_runner.progressEnded(); }

    bool stopRequested() const override { return m_runner.m_stop; }

private:
    JobRunner& m_runner;
    int m_total = 0;
    QElapsedTimer m_sinceReport;
};

JobRunner::JobRunner(UserInteraction& windowUi, QObject* parent)
    : QObject(parent), m_windowUi(windowUi) {}

JobRunner::~JobRunner() {
    abandon();
}

bool JobRunner::start(Job job, std::function<void()> afterJob) {
    if (m_thread) return false;
    m_stop = false;
    m_abandoned = false;
    m_afterJob = std::move(afterJob);
    m_workerUi = std::make_unique<WorkerInteraction>(*this);
    m_thread = QThread::create([job = std::move(job), ui = m_workerUi.get()] { job(*ui); });
    m_thread->setObjectName(QStringLiteral("selvane job"));
    // The end of an abandoned job must not be taken for the end of a later one.
    connect(m_thread, &QThread::finished, this,
            [this, generation = ++m_generation] {
                if (generation == m_generation) threadFinished();
            },
            Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void JobRunner::onOwnThread(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
}

void JobRunner::threadFinished() {
    if (!m_thread) return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_workerUi.reset();
    const std::function<void()> afterJob = std::exchange(m_afterJob, {});
    if (afterJob) afterJob();
    Q_EMIT finished();
}

void JobRunner::abandon() {
    if (!m_thread) return;
    m_abandoned = true;
    m_stop = true;
    ++m_generation;
    m_afterJob = {};
    // The job may be waiting for an answer on this thread: deliver the calls
    // meant for this object (and nothing else) until it has ended.
    while (!m_thread->wait(QDeadlineTimer(20))) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    delete m_thread;
    m_thread = nullptr;
    m_workerUi.reset();
}

}  // namespace selvane

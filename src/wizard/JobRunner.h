#pragma once

#include "base/UserInteraction.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace selvane {

// Runs one lock or un-lock job at a time on a worker thread, so the window
// stays responsive while the pages are written. The job reaches the user only
// through the interaction it is handed: its questions and messages cross to the
// window's thread as blocking calls, answered there by the interaction given to
// the runner; its progress comes back as the progress signal, at most a few
// times a second.
class JobRunner : public QObject {
    Q_OBJECT

public:
    // How often the progress signal may fire, at most.
    static constexpr int kProgressIntervalMs = 200;

    // The job itself, run on the worker thread.
    using Job = std::function<void(UserInteraction&)>;

    // windowUi answers the job's questions on the runner's own thread.
    explicit JobRunner(UserInteraction& windowUi, QObject* parent = nullptr);
    // Stops a running job and waits for it, answering what it still asks with
    // Cancel.
    ~JobRunner() override;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Starts the job; afterJob runs on this thread once the job has ended.
    // False, and nothing started, while another job runs.
    bool start(Job job, std::function<void()> afterJob);
    bool isRunning() const { return m_thread != nullptr; }

    // The job ends before its next page.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

    // Ends a running job without the window: it is asked to stop, its questions
    // are answered with Cancel without being shown, and afterJob does not run.
    void abandon();

Q_SIGNALS:
    // The job starts on the page at this index (from 0) of total pages.
    void progress(int index, int total, const QString& pagePath);
    // The job has walked its pages; what it says after that follows.
    void progressEnded();
    void finished();

private:
    class WorkerInteraction;
    // Runs call on this object's thread and waits for it.
    void onOwnThread(const std::function<void()>& call);
    void threadFinished();

    UserInteraction& m_windowUi;
    QThread* m_thread = nullptr;
    std::unique_ptr<WorkerInteraction> m_workerUi;
    std::function<void()> m_afterJob;
    std::atomic<bool> m_stop = false;
    // Touched on this object's thread only.
    bool m_abandoned = false;
    quint64 m_generation = 0;
};

}  // namespace selvane

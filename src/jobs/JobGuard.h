#pragma once

namespace selvane {

// Marks a lock or un-lock job as running for its lifetime. Jobs run on the
// user-interface thread and pump its events, so a second click could try to
// start a job inside a running one; only one guard can be active at a time.
class JobGuard {
public:
    JobGuard();
    ~JobGuard();
    JobGuard(const JobGuard&) = delete;
    JobGuard& operator=(const JobGuard&) = delete;

    // False when another job was running already; the guard then holds nothing.
    bool acquired() const { return m_acquired; }
    static bool jobRunning();

private:
    bool m_acquired;
};

}  // namespace selvane

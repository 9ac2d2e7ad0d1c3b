#pragma once

namespace selvane {

// Marks a lock or un-lock job as running for its lifetime: only one guard can be
// active at a time, whichever thread the jobs run on.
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

/*
 * A single process-wide flag, claimed by compare-exchange, lets only one JobGuard hold it; only
 * that holder clears it.
 */
#include "jobs/JobGuard.h"

#include <atomic>

namespace selvane {

namespace {
std::atomic<bool> g_jobRunning = false;

bool claim() {
    bool expected = false;
    return g_jobRunning.compare_exchange_strong(expected, true);
}
}  // namespace

JobGuard::JobGuard() : m_acquired(claim()) {}

JobGuard::~JobGuard() {
    if (m_acquired) g_jobRunning = false;
}

bool JobGuard::jobRunning() {
    return g_jobRunning;
}

}  // namespace selvane

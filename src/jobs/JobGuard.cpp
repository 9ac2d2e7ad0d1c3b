#include "jobs/JobGuard.h"

namespace selvane {

namespace {
bool g_jobRunning = false;
}

JobGuard::JobGuard() : m_acquired(!g_jobRunning) {
    if (m_acquired) g_jobRunning = true;
}

JobGuard::~JobGuard() {
    if (m_acquired) g_jobRunning = false;
}

bool JobGuard::jobRunning() {
    return g_jobRunning;
}

}  // namespace selvane

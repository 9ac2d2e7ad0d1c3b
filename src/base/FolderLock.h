#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace selvane {

class UserInteraction;

// Holds the folders of a job's pages for the job alone, across processes: two
// jobs (two command-line runs, or the wizard and a script) never work on the
// pages of one folder at the same time. The hold is an advisory lock (flock)
// on each folder itself, so no file is left in the folder, and the system
// releases it when the process ends, however it ends. Once a folder is held,
// the temporary files that a stopped job left in it are removed first.
class FolderLocks {
public:
    FolderLocks() = default;
    ~FolderLocks();
    FolderLocks(FolderLocks&& other) noexcept;
    FolderLocks& operator=(FolderLocks&& other) noexcept;
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // How long a job waits for another job on one of its folders.
    static constexpr int kWaitSeconds = 60;

    // Takes the folders of these paths, always in the same order, so that two
    // jobs waiting for each other's folders cannot happen. When another job
    // holds a folder, the user is told once and the job waits for it (keeping
    // a window responsive), up to kWaitSeconds; then nothing is held and the
    // error says which folder is busy. Folders that do not exist are skipped.
    static Result<FolderLocks> acquire(const QStringList& paths, UserInteraction& ui,
                                       int waitSeconds = kWaitSeconds);

    qsizetype count() const { return static_cast<qsizetype>(m_fds.size()); }

private:
    void release();
    std::vector<int> m_fds;
};

}  // namespace selvane

/*
 * Holds the project's path, whether it has a file name, and the modified flag; each signal is
 * emitted only when its value actually changes.
 */
#include "store/ProjectState.h"

namespace selvane {

ProjectState::ProjectState(QObject* parent) : QObject(parent) {}

QString ProjectState::title() const {
    return QStringLiteral("Selvane  -  [") +
           (m_hasFileName ? m_path : QStringLiteral("Untitled")) + u']';
}

void ProjectState::setModified(bool modified) {
    if (m_modified == modified) return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void ProjectState::setUntitled() {
    // The file changes before the flag is cleared, so titleChanged comes before modifiedChanged.
    changeFile(QString(), false);
    setModified(false);
}

void ProjectState::setFile(const QString& path) {
    changeFile(path, true);
    setModified(false);
}

void ProjectState::changeFile(const QString& path, bool hasFileName) {
    // Setting the same path and flag again emits no title change.
    if (m_path == path && m_hasFileName == hasFileName) return;
    m_path = path;
    m_hasFileName = hasFileName;
    Q_EMIT titleChanged(title());
}

}  // namespace selvane

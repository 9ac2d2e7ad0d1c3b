#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>

#include <memory>

namespace selvane {

class UserInteraction;

// The projects last opened or saved, most recent first, as the "Reopen" menu
// offers them. While the program runs the list has no length limit; only its
// first five paths are stored, as Recent0 (the most recent) to Recent4 of the
// per-user settings of organisation "Tarnwick", application "SV" (on Windows
// the registry key HKEY_CURRENT_USER\Software\Tarnwick\SV).
class RecentProjects : public QObject {
    Q_OBJECT

public:
    static constexpr int kStoredCount = 5;

    explicit RecentProjects(QObject* parent = nullptr);

    // The per-user settings that hold the list.
    static std::unique_ptr<QSettings> openUserSettings();

    const QStringList& paths() const { return m_paths; }
    // The menu is enabled exactly while it has an item.
    bool isEnabled() const { return !m_paths.isEmpty(); }

    // After Open and Save As: every path equal to this one without regard to
    // letter case goes, and the path comes first in its new spelling.
    void add(const QString& path);

    // Replaces the list by Recent0, Recent1, ... up to the first missing value
    // (at most five). Settings that cannot be read leave the list empty.
    void read(const QSettings& settings);
    // Writes the first five paths; values are only written, never deleted.
    // Returns false when the settings cannot be written.
    bool write(QSettings& settings) const;

Q_SIGNALS:
    void changed();

private:
    QStringList m_paths;
};

QString recentKey(int index);

// The check before a recent project is opened: a missing file says "Unable to
// find file: <path>" and leaves the list as it is.
bool checkRecentProject(const QString& path, UserInteraction& ui);

}  // namespace selvane

/*
 * Keeps the recent project paths in memory and reads them from or writes them to QSettings as
 * Recent<n> keys. Every add and read emits changed, even when the list ends up the same.
 */
#include "store/RecentProjects.h"

#include "base/UserInteraction.h"

#include <QFileInfo>

#include <algorithm>

namespace selvane {

QString recentKey(int index) {
    return QStringLiteral("Recent") + QString::number(index);
}

RecentProjects::RecentProjects(QObject* parent) : QObject(parent) {}

std::unique_ptr<QSettings> RecentProjects::openUserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Tarnwick"), QStringLiteral("SV"));
}

void RecentProjects::add(const QString& path) {
    // Matches are removed without regard to case before the path is put first, so it appears only
    // once.
    m_paths.removeIf([&](const QString& p) { return p.compare(path, Qt::CaseInsensitive) == 0; });
    m_paths.prepend(path);
    Q_EMIT changed();
}

void RecentProjects::read(const QSettings& settings) {
    m_paths.clear();
    // On a read error the list stays cleared, and changed is still emitted.
    if (settings.status() == QSettings::NoError) {
        for (int i = 0; i < kStoredCount; ++i) {
            const QVariant value = settings.value(recentKey(i));
            // Reading stops at the first missing key, so entries after a gap are not read.
            if (!value.isValid()) break;
            m_paths.append(value.toString());
        }
    }
    Q_EMIT changed();
}

bool RecentProjects::write(QSettings& settings) const {
    if (!settings.isWritable()) return false;
    const qsizetype stored = std::min<qsizetype>(m_paths.size(), kStoredCount);
    for (qsizetype i = 0; i < stored; ++i) {
        settings.setValue(recentKey(static_cast<int>(i)), m_paths[i]);
    }
    // sync flushes the values, so the status afterwards also reflects a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool checkRecentProject(const QString& path, UserInteraction& ui) {
    // isFile is false for a folder as well as for a missing path.
    if (QFileInfo(path).isFile()) return true;
    ui.notify(MessageIcon::Error, QStringLiteral("Unable to find file: ") + path);
    return false;
}

}  // namespace selvane

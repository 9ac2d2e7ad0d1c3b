#pragma once

#include <QString>
#include <QStringList>

namespace selvane {

// The folders of some files, each once and each named by one of its files, as
// syncFolderOf takes them: a job that writes many files of one folder syncs
// the folder once.
class FolderSet {
public:
    void add(const QString& filePath) {
        const QString folder = folderOf(filePath);
        if (m_folders.contains(folder)) return;
        m_folders.append(folder);
        m_files.append(filePath);
    }
    // One file of each folder, in the order the folders were first added.
    const QStringList& files() const { return m_files; }
    void clear() {
        m_folders.clear();
        m_files.clear();
    }

    // The folder part of a path, as written.
    static QString folderOf(const QString& filePath) {
        const qsizetype slash = filePath.lastIndexOf(u'/');
        return slash < 0 ? QString() : filePath.left(slash);
    }

private:
    QStringList m_folders;
    QStringList m_files;
};

}  // namespace selvane

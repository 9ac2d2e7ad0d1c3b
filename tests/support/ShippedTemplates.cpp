/*
 * Lists every file under the source tree's resources/style folder, and copies each of them into a
 * test's install folder below style/, keeping its relative sub-folder path. installTemplates
 * copies files in the order that shippedTemplateFiles returns them.
 */
#include "support/ShippedTemplates.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace selvane::testing {

namespace {

const QString kStyleFolder = QStringLiteral(SELVANE_SOURCE_DIR "/resources/style");

}  // namespace

QStringList shippedTemplateFiles() {
    QStringList files;
    QDirIterator it(kStyleFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next());
    // Sorting makes the order independent of the order in which the directory iterator yields
    // entries.
    files.sort();
    return files;
}

void installTemplates(const QString& installFolder) {
    for (const QString& file : shippedTemplateFiles()) {
        const QString target =
            installFolder + QStringLiteral("/style/") + QDir(kStyleFolder).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

}  // namespace selvane::testing

#pragma once

#include <QString>
#include <QStringList>

namespace selvane::testing {

// The login templates the installation ships, as full paths in the source tree.
QStringList shippedTemplateFiles();

// Copies the shipped login templates into a folder that stands for the
// installation folder (its style/ sub-folders).
void installTemplates(const QString& installFolder);

}  // namespace selvane::testing

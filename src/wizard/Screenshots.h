#pragma once

#include <QString>
#include <QStringList>

namespace selvane {

class MainWindow;

// Renders every step of both paths and every dialog of the window to PNG files
// in the folder. Returns the files written, or an empty list with the reason in
// error when the folder cannot be written.
QStringList renderScreenshots(MainWindow& window, const QString& folder, QString* error = nullptr);

}  // namespace selvane

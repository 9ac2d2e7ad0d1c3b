#pragma once

#include <QByteArray>
#include <QString>

namespace selvane {

// Whether the name stands for a regular file of its own (not a link) that
// holds exactly these bytes.
bool fileHoldsBytes(const QString& path, const QByteArray& bytes);

}  // namespace selvane

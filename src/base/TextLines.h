#pragma once

#include <QByteArray>
#include <QList>

namespace selvane {

// Splits text into lines that end at CR LF, at LF or at CR, as files written on
// any system may hold them. A final line break adds no empty line.
QList<QByteArray> splitTextLines(const QByteArray& text);

// Removes leading and trailing bytes up to and including the blank.
QByteArray trimBlanks(const QByteArray& text);

}  // namespace selvane

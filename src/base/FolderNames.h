#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace selvane {

// The names in a folder as the system spells them (bytes, not text), sorted,
// without "." and ".."; nothing when the folder cannot be listed. Names that
// are not valid UTF-8 are there too, so that none is lost unnoticed.
std::optional<QList<QByteArray>> listFolderNames(const QByteArray& nativeFolder);

// Whether a name survives the way from bytes to text and back, so that the
// file can be opened by its name as text.
bool isFaithfulName(const QByteArray& raw);

// A name as the user can read it: printable ASCII as it is, every other byte
// written as \xNN.
QString readableName(const QByteArray& raw);

}  // namespace selvane

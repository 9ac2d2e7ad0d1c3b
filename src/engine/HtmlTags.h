#pragma once

#include <QByteArrayView>

namespace selvane {

// Where `lowercaseTag` first stands in the text from `from` on, in any letter
// case of ASCII letters (the only ones tags and names are written in); -1 when
// it does not.
qsizetype FindTag(QByteArrayView text, QByteArrayView lowercaseTag, qsizetype from = 0);

}  // namespace selvane

/*
 * Turns content into pure ASCII: it is decoded from the charset row's code page and rebuilt unit
 * by unit, and keepResponsive, when given, is called once every 4096 units so a caller can stay
 * responsive on long pages.
 */
#include "engine/NumericReferences.h"

#include "engine/CodePages.h"
#include "engine/LockSettings.h"

namespace selvane {

Result<QByteArray> ToNumericReferences(const QByteArray& content, int charsetIndex,
                                       const std::function<void()>& keepResponsive) {
    const Result<std::u16string> units = DecodeCodePage(content, charsetCodePage(charsetIndex));
    if (!units) return units.error();

    QByteArray out;
    out.reserve(static_cast<qsizetype>(units->size()));
    constexpr std::size_t kUnitsPerStep = 4096;
    std::size_t sinceStep = 0;
    for (const char16_t unit : *units) {
        if (unit >= 128) {
            // Unit 0x00E9 becomes "&#233;".
            out += "&#" + QByteArray::number(static_cast<int>(unit)) + ';';
        } else if (unit != 0) {
            out.append(static_cast<char>(unit));
        }
        if (keepResponsive && ++sinceStep == kUnitsPerStep) {
            sinceStep = 0;
            keepResponsive();
        }
    }
    return out;
}

}  // namespace selvane

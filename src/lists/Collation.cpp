/*
 * Orders list texts with two collators. Where case counts, a case-blind collator ranks first and
 * the case-aware one breaks its ties. Any remaining tie falls to character order, case-folded when
 * case is ignored, and for byte arrays to the bytes themselves.
 */
#include "lists/Collation.h"

namespace selvane {

namespace {

// Reduces a comparison to -1, 0 or 1, so every result of compare has one of these three values.
int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

TextCollation::TextCollation(Qt::CaseSensitivity sensitivity, const QLocale& locale)
    : m_collator(locale), m_caseBlind(locale), m_sensitivity(sensitivity) {
    for (QCollator* collator : {&m_collator, &m_caseBlind}) {
        collator->setNumericMode(false);
        collator->setIgnorePunctuation(false);
    }
    m_collator.setCaseSensitivity(sensitivity);
    m_caseBlind.setCaseSensitivity(Qt::CaseInsensitive);
}

void TextCollation::setLocale(const QLocale& locale) {
    m_collator.setLocale(locale);
    m_collator.setCaseSensitivity(m_sensitivity);
    m_caseBlind.setLocale(locale);
    m_caseBlind.setCaseSensitivity(Qt::CaseInsensitive);
}

// Example with case respected: "alice" against "Bob" is settled by the case-blind collator, while
// "alice" against "Alice" ties there and goes to the case-aware one.
int TextCollation::compare(const QString& a, const QString& b) const {
    if (m_sensitivity == Qt::CaseSensitive) {
        if (const int blind = sign(m_caseBlind.compare(a, b)); blind != 0) return blind;
    }
    const int ranked = sign(m_collator.compare(a, b));
    if (ranked != 0) return ranked;
    if (m_sensitivity == Qt::CaseInsensitive) {
        return sign(a.toCaseFolded().compare(b.toCaseFolded(), Qt::CaseSensitive));
    }
    return sign(a.compare(b, Qt::CaseSensitive));
}

int TextCollation::compare(const QByteArray& a, const QByteArray& b) const {
    const int ranked = compare(textOf(a), textOf(b));
    if (ranked != 0) return ranked;
    if (m_sensitivity == Qt::CaseInsensitive) {
        return sign(a.compare(b, Qt::CaseInsensitive));
    }
    return sign(a.compare(b, Qt::CaseSensitive));
}

}  // namespace selvane

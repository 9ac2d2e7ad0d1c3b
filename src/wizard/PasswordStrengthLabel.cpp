/*
 * Shows the strength estimate for a password as wrapped text beside its field, and records whether
 * the estimate counts as weak so showsWeak can report it.
 */
#include "wizard/PasswordStrengthLabel.h"

#include "base/TextLines.h"
#include "lists/PasswordStrength.h"

namespace selvane {

PasswordStrengthLabel::PasswordStrengthLabel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("LblPasswordStrength"));
    setWordWrap(true);
}

void PasswordStrengthLabel::showFor(const QByteArray& password) {
    const QByteArray typed = trimBlanks(password);
    if (typed.isEmpty()) {
        m_weak = false;
        clear();
        return;
    }
    const PasswordStrength strength = EstimatePasswordStrength(typed);
    m_weak = strength.weak();
    setText(PasswordStrengthText(strength));
    // Clearing the style sheet for a strong result drops the red of an earlier weak one.
    setStyleSheet(m_weak ? QStringLiteral("color: #b00020;") : QString());
}

}  // namespace selvane

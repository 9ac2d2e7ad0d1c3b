/*
 * Turns a password into zxcvbn's bit estimate, then into a score from 0 to 4 by converting the
 * bits to a power of ten of guesses. The score also selects the words of the hint text.
 */
#include "lists/PasswordStrength.h"

#include <zxcvbn.h>

#include <cmath>

namespace selvane {

PasswordStrength EstimatePasswordStrength(const QByteArray& password) {
    PasswordStrength strength;
    if (password.isEmpty()) return strength;
    // zxcvbn reads up to the first NUL, which ends every QByteArray's data.
    strength.bits = ZxcvbnMatch(password.constData(), nullptr, nullptr);
    // zxcvbn's scores: fewer than 10^3, 10^6, 10^8 and 10^10 guesses.
    const double guessesLog10 = strength.bits * std::log10(2.0);
    // log10 of the guesses is the bits times log10(2), about 0.301: 20 bits gives about 6.02,
    // which is not below 6 or above 8, so the score is 2.
    strength.score = guessesLog10 < 3 ? 0 : guessesLog10 < 6 ? 1 : guessesLog10 < 8 ? 2 : guessesLog10 < 10 ? 3 : 4;
    return strength;
}

QString PasswordStrengthText(const PasswordStrength& strength) {
    // The score indexes both tables, so it must lie from 0 to 4; scores 1 and 2 both read "weak".
    static const char* const kWords[] = {"very weak", "weak", "weak", "fair", "strong"};
    static const char* const kGuesses[] = {"under a thousand", "under a million", "under a hundred million",
                                           "under ten thousand million", "more than ten thousand million"};
    return QStringLiteral("Strength: %1 (found in %2 guesses)")
        .arg(QLatin1String(kWords[strength.score]), QLatin1String(kGuesses[strength.score]));
}

}  // namespace selvane

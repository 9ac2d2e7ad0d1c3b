#pragma once

#include <QByteArray>
#include <QString>

namespace selvane {

// How hard a password is to guess, as estimated by zxcvbn: it knows common
// passwords, words, names, dates, keyboard rows and repeats, so "club2024"
// counts as the word and the year it is, not as eight characters.
struct PasswordStrength {
    double bits = 0;  // log2 of the guesses an attacker needs
    // 0 (guessed in under a thousand tries) to 4 (beyond ten thousand
    // million), in steps of a hundred times more guesses.
    int score = 0;
    // Below a hundred million guesses (score 0 to 2): found within hours by
    // an attacker who has a locked page, whatever the mode.
    bool weak() const { return score < 3; }
};

// The estimate for a password (UTF-8 bytes). Empty text scores 0.
PasswordStrength EstimatePasswordStrength(const QByteArray& password);

// The estimate in words, for a hint beside a password field, e.g.
// "Strength: weak (found in under a million guesses)"; weak passwords read
// "very weak" or "weak".
QString PasswordStrengthText(const PasswordStrength& strength);

}  // namespace selvane

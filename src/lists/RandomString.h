#pragma once

#include <QByteArray>
#include <QTime>
#include <QtGlobal>

namespace selvane {

// Which characters a random text is made of.
enum RandomChars : int { RandomCharsAny = 0, RandomCharsNumeral = 1, RandomCharsLetter = 2 };
// Which letter case its letters have.
enum RandomCase : int { RandomCaseAny = 0, RandomCaseUpper = 1, RandomCaseLower = 2 };

// A linear congruential generator: each draw below n advances the 32-bit state
// to state * 134775813 + 1 and takes the upper 32 bits of the 64-bit product of
// the new state and n.
class RandomGenerator {
public:
    explicit RandomGenerator(quint32 seed = 0) : m_state(seed) {}

    void seed(quint32 seed) { m_state = seed; }
    quint32 state() const { return m_state; }

    // A number from 0 to n - 1; 0 when n is 0.
    quint32 below(quint32 n);
    // A number from a to b, both included (a <= b).
    int between(int a, int b);

    // Milliseconds since midnight, UTC, of the given time of day.
    static quint32 timeOfDaySeed(const QTime& time);

private:
    quint32 m_state;
};

// The one generator of the process. It is seeded once at start-up.
RandomGenerator& processRandom();
void seedProcessRandomFromClock();

// Letters and digits drawn from the generator. A length of 0 or less means a
// length of 6 to 9; a chars or case value out of range behaves as its 0.
QByteArray RandomString(int length, int chars, int letterCase);
QByteArray RandomString(RandomGenerator& generator, int length, int chars, int letterCase);

// The password a multi-user lock job seals its users' entries with: 20 random
// letters and digits of either case, new for every job.
inline constexpr int kMasterPasswordLength = 20;
QByteArray drawMasterPassword();

}  // namespace selvane

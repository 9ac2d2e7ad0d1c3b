#include "lists/RandomString.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace selvane {

namespace {

// Positions 63 to 72 repeat the digits so that lower-case letters and digits
// form one run.
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
static_assert(sizeof(kAlphabet) - 1 == 72);

struct PositionRange {
    int first;  // 1-based, both ends included
    int last;
};

PositionRange rangeFor(int chars, int letterCase) {
    switch (chars) {
        case RandomCharsNumeral:
            return {1, 10};
        case RandomCharsLetter:
            if (letterCase == RandomCaseUpper) return {11, 36};
            if (letterCase == RandomCaseLower) return {37, 62};
            return {11, 62};
        default:
            if (letterCase == RandomCaseUpper) return {1, 36};
            if (letterCase == RandomCaseLower) return {37, 72};
            return {1, 62};
    }
}

}  // namespace

quint32 RandomGenerator::below(quint32 n) {
    m_state = m_state * 134775813u + 1u;
    return static_cast<quint32>((static_cast<quint64>(m_state) * n) >> 32);
}

int RandomGenerator::between(int a, int b) {
    const auto span = static_cast<quint32>(static_cast<qint64>(b) - a + 1);
    return static_cast<int>(a + static_cast<qint64>(below(span)));
}

quint32 RandomGenerator::timeOfDaySeed(const QTime& time) {
    return static_cast<quint32>(((time.hour() * 60 + time.minute()) * 60 + time.second()) * 1000 +
                                time.msec());
}

RandomGenerator& processRandom() {
    static RandomGenerator generator;
    return generator;
}

void seedProcessRandomFromClock() {
    processRandom().seed(RandomGenerator::timeOfDaySeed(QDateTime::currentDateTimeUtc().time()));
}

QByteArray RandomString(RandomGenerator& generator, int length, int chars, int letterCase) {
    const PositionRange range = rangeFor(chars, letterCase);
    if (length <= 0) length = generator.between(6, 9);
    QByteArray text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        const int position = generator.between(range.first, range.last);
        text.append(kAlphabet[position - 1]);
    }
    return text;
}

QByteArray RandomString(int length, int chars, int letterCase) {
    return RandomString(processRandom(), length, chars, letterCase);
}

QByteArray drawMasterPassword() {
    // The master password is the key of every page of a multi-user job, so it
    // comes from the system's secure generator, not from the seeded one that
    // makes suggestions: a clock seed could be guessed and the pages opened
    // without any user's password.
    constexpr char kLettersAndDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QRandomGenerator* secure = QRandomGenerator::system();
    QByteArray password(kMasterPasswordLength, Qt::Uninitialized);
    for (char& c : password) {
        c = kLettersAndDigits[secure->bounded(static_cast<quint32>(sizeof kLettersAndDigits - 1))];
    }
    return password;
}

}  // namespace selvane

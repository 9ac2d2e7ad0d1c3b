/*
 * Tests the string and number drawing used for suggested passwords. RandomGenerator holds a 32-bit
 * state: below(n) first steps the state and then scales it into [0, n), and between gives an
 * inclusive range. The seed can come from the time of day. RandomString draws characters from a
 * class picked by two ints, and its length is random when the length given is not positive.
 * drawMasterPassword is checked against the process-wide generator from processRandom(). The
 * exact-value tests rely on the same seed always giving the same sequence.
 */
#include "lists/RandomString.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace selvane;

namespace {

const QByteArray kDigits = "0123456789";
const QByteArray kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const QByteArray kLower = "abcdefghijklmnopqrstuvwxyz";

// By the table: chars 0 means letters and digits, 1 digits only (letterCase ignored), 2 letters
// only. letterCase 0 means both cases, 1 upper, 2 lower. Out-of-range pairs such as 7/9 or -1/-1
// fall back to all 62 characters.
struct ClassCase {
    int chars;
    int letterCase;
    QByteArray alphabet;  // every character the class holds, and no other
};

class RandomStringClass : public ::testing::TestWithParam<ClassCase> {};

// 2000 strings of 8 give 16000 draws, ample to meet each of at most 62 characters. The fixed seed
// keeps the run repeatable.
TEST_P(RandomStringClass, DrawsEveryCharacterOfTheClassAndNoOther) {
    const ClassCase& c = GetParam();
    RandomGenerator generator(12345);
    QSet<char> seen;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray text = RandomString(generator, 8, c.chars, c.letterCase);
        ASSERT_EQ(text.size(), 8);
        for (const char ch : text) {
            ASSERT_TRUE(c.alphabet.contains(ch)) << "unexpected " << ch;
            seen.insert(ch);
        }
    }
    // Every drawn character was already checked to be in the alphabet, so an equal count of
    // distinct characters means each one of them was drawn.
    EXPECT_EQ(seen.size(), QSet<char>(c.alphabet.cbegin(), c.alphabet.cend()).size());
}

INSTANTIATE_TEST_SUITE_P(
    Classes, RandomStringClass,
    ::testing::Values(ClassCase{0, 0, QByteArray(kDigits + kUpper + kLower)}, ClassCase{0, 1, kDigits + kUpper},
                      ClassCase{0, 2, kLower + kDigits}, ClassCase{1, 0, kDigits},
                      ClassCase{1, 2, kDigits}, ClassCase{2, 1, kUpper}, ClassCase{2, 2, kLower},
                      ClassCase{2, 0, kUpper + kLower}, ClassCase{7, 9, kDigits + kUpper + kLower},
                      ClassCase{-1, -1, kDigits + kUpper + kLower}));

// Both zero and a negative length take the random path, and all four lengths from 6 to 9 must turn
// up.
TEST(RandomString, LengthZeroOrLessGivesSixToNineCharacters) {
    RandomGenerator generator(1);
    QSet<qsizetype> lengths;
    for (int i = 0; i < 1000; ++i) {
        const qsizetype length = RandomString(generator, i % 2 == 0 ? 0 : -5, 0, 0).size();
        ASSERT_GE(length, 6);
        ASSERT_LE(length, 9);
        lengths.insert(length);
    }
    EXPECT_EQ(lengths, (QSet<qsizetype>{6, 7, 8, 9}));
}

TEST(RandomGenerator, AdvancesTheStateAndTakesTheUpperBitsOfTheProduct) {
    RandomGenerator generator(0);
    // state 1: 1 * 10 >> 32 = 0
    EXPECT_EQ(generator.below(10), 0u);
    // state() reports the stepped state, so the result above came from the new state, not from the
    // seed.
    EXPECT_EQ(generator.state(), 1u);
    // state 134775814: 134775814 * 1000 >> 32 = 31
    EXPECT_EQ(generator.below(1000), 31u);
    EXPECT_EQ(generator.state(), 134775814u);
    RandomGenerator wrapping(0xFFFFFFFFu);
    // 0xFFFFFFFF * 134775813 + 1 wraps to 0xF7F76BFC (mod 2^32)
    wrapping.below(2);
    // The expected value is computed in 64 bits and then cut to 32, so the check holds only if the
    // generator multiplies modulo 2^32.
    EXPECT_EQ(wrapping.state(), static_cast<quint32>(0xFFFFFFFFull * 134775813ull + 1ull));
}

// Over 500 draws of between(3, 5), both 3 and 5 must appear, so the upper bound is included.
TEST(RandomGenerator, BetweenIncludesBothEnds) {
    RandomGenerator generator(99);
    QSet<int> values;
    for (int i = 0; i < 500; ++i) {
        const int v = generator.between(3, 5);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 5);
        values.insert(v);
    }
    EXPECT_EQ(values, (QSet<int>{3, 4, 5}));
}

TEST(RandomGenerator, SeedIsTheTimeOfDayInMilliseconds) {
    EXPECT_EQ(RandomGenerator::timeOfDaySeed(QTime(0, 0, 0, 0)), 0u);
    // 1 h 2 min 3 s 4 ms is 3600000 + 120000 + 3000 + 4 = 3723004 ms; the last millisecond of a
    // day gives 86399999.
    EXPECT_EQ(RandomGenerator::timeOfDaySeed(QTime(1, 2, 3, 4)), 3723004u);
    EXPECT_EQ(RandomGenerator::timeOfDaySeed(QTime(23, 59, 59, 999)), 86399999u);
}

TEST(RandomGenerator, TheSameSeedGivesTheSameText) {
    RandomGenerator a(777);
    RandomGenerator b(777);
    EXPECT_EQ(RandomString(a, 12, 0, 0), RandomString(b, 12, 0, 0));
}

// Seeding processRandom first shows that two draws still differ with a known seed.
TEST(MasterPassword, IsTwentyLettersAndDigitsAndNewEachTime) {
    processRandom().seed(4242);
    const QByteArray first = drawMasterPassword();
    const QByteArray second = drawMasterPassword();
    ASSERT_EQ(first.size(), 20);
    for (const char c : first) {
        EXPECT_TRUE(QByteArray(kDigits + kUpper + kLower).contains(c));
    }
    EXPECT_NE(first, second);
}

TEST(MasterPassword, DoesNotFollowTheSeededGenerator) {
    // The seed of the suggestion generator comes from the clock; the key of a
    // job's pages must not be derivable from it.
    processRandom().seed(99);
    const QByteArray first = drawMasterPassword();
    processRandom().seed(99);
    // Seeding again with the same value does not repeat the password, so drawMasterPassword does
    // not draw from processRandom.
    EXPECT_NE(drawMasterPassword(), first);
}

}  // namespace

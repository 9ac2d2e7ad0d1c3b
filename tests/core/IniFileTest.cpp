/*
 * Tests IniFile, parsed from bytes. Sections and keys are found without regard to case, values are
 * trimmed, unreadable lines are skipped and the first of repeated keys is kept. Integers and
 * booleans are read with fallbacks, and serialize writes CRLF lines that parse back to the same
 * keys.
 */
#include "store/IniFile.h"

#include <gtest/gtest.h>

using namespace selvane;

// Lines may end with CRLF, LF or a lone CR, as in "[Other]\rfoo=1". Blanks around section names,
// keys and values are dropped, and only the first '=' splits the line, so the value is "a = b".
TEST(IniFile, SectionsAndKeysMatchWithoutCaseAndValuesAreTrimmed) {
    const IniFile ini = IniFile::parse(
        "; a comment\r\n"
        "  [Selvane]  \r\n"
        "  EdtAlert  =   Wrong!   \r\n"
        "Key With Blanks = a = b\r\n"
        "\r\n"
        "[Other]\rfoo=1\nbar=2\n");
    EXPECT_EQ(ini.readString("SELVANE", "edtalert", {}), "Wrong!");
    EXPECT_EQ(ini.readString("selvane", "KEY WITH BLANKS", {}), "a = b");
    EXPECT_EQ(ini.readInteger("OTHER", "FOO", 0), 1);
    EXPECT_EQ(ini.readInteger("other", "bar", 0), 2);
    EXPECT_FALSE(ini.hasKey("selvane", "foo"));
}

// Keys before any section, lines without '=', an empty key and an unclosed '[' are all skipped.
// The unclosed header starts no section, so "good" stays in [S].
TEST(IniFile, LinesThatCannotBeReadArePassedOver) {
    const IniFile ini = IniFile::parse(
        "orphan=before any section\r\n"
        "[S]\r\n"
        "no equals sign\r\n"
        "=no key\r\n"
        "[unterminated\r\n"
        "good=1\r\n"
        "good=2\r\n");
    EXPECT_FALSE(ini.hasKey("S", "orphan"));
    EXPECT_EQ(ini.keys("S"), QList<QByteArray>{"good"});
    EXPECT_EQ(ini.readString("S", "good", {}), "1");  // the first of duplicate keys wins
}

struct IntegerCase {
    const char* text;
    std::optional<int> value;
};

class IniIntegers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegers, Parse) {
    // The input text is printed on failure.
    EXPECT_EQ(parseIniInteger(GetParam().text), GetParam().value) << GetParam().text;
}

// Decimal text may carry a sign, and "0x", "0X" and "$" start hex. Hex is read as 32 bits, so
// $FFFFFFFF gives -1, while decimal must fit an int: 2147483648 is refused and -2147483648 kept. A
// bare prefix, stray characters or an inner blank give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniIntegers,
    ::testing::Values(IntegerCase{"0", 0}, IntegerCase{"365", 365}, IntegerCase{"-1", -1},
                      IntegerCase{"+7", 7}, IntegerCase{"0x1", 1}, IntegerCase{"0X1f", 31},
                      IntegerCase{"$FF", 255}, IntegerCase{"$FFFFFFFF", -1},
                      IntegerCase{"2147483647", 2147483647}, IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"true", std::nullopt},
                      IntegerCase{"", std::nullopt}, IntegerCase{"0x", std::nullopt},
                      IntegerCase{"$", std::nullopt}, IntegerCase{"12a", std::nullopt},
                      IntegerCase{"1 2", std::nullopt}, IntegerCase{"99999999999999999999", std::nullopt}));

// readBool takes numbers and words. Any non-zero number is true (2, 0x1), zero is false, and text
// it cannot read gives the fallback, as Odd shows with both fallbacks.
TEST(IniFile, BooleansAndIntegersFallBackWhenUnreadable) {
    const IniFile ini =
        IniFile::parse("[S]\r\nAlert=true\r\nPrint=0x1\r\nZero=0\r\nTwo=2\r\nOdd=maybe\r\n");
    EXPECT_TRUE(ini.readBool("S", "Alert", false));  // the words are read too
    EXPECT_TRUE(ini.readBool("S", "Odd", true));
    EXPECT_FALSE(ini.readBool("S", "Odd", false));
    EXPECT_TRUE(ini.readBool("S", "Print", false));
    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    EXPECT_TRUE(ini.readBool("S", "Two", false));
    EXPECT_EQ(ini.readInteger("S", "Missing", 42), 42);
}

// Writes keep the first spelling of section and key, each section ends with a blank line, and a
// true bool is written as 1. Each CR and LF in a value becomes a blank, so the value stays on one
// line and the parsed-back file has no SinglePassword key.
TEST(IniFile, SerializesSectionsWithCrLfAndKeepsValuesOnOneLine) {
    IniFile ini;
    ini.writeString("SELVANE", "A", "one");
    ini.writeBool("SELVANE", "B", true);
    ini.writeString("selvane", "a", "two");  // same key, other case: replaced in place
    ini.writeString("SELVANE", "Evil", "x\r\nSinglePassword=injected");
    EXPECT_EQ(ini.serialize(), "[SELVANE]\r\nA=two\r\nB=1\r\nEvil=x  SinglePassword=injected\r\n\r\n");
    const IniFile back = IniFile::parse(ini.serialize());
    EXPECT_FALSE(back.hasKey("SELVANE", "SinglePassword"));
}

// None of these inputs may crash the parser. The 40-byte withNul holds a key with a NUL inside,
// which does not match CookieDays, so 9 is read. A last line with no line end is still read, and a
// megabyte of '[' gives no section.
TEST(IniFile, BadInputIsReadWithoutCrashing) {
    QByteArray binary;
    // Only that parse returns on these bytes is checked.
    for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 37) & 0xFF));
    const QByteArray nulls(1000, '\0');
    const QByteArray hugeValue = "[SELVANE]\r\nEdtAlert=" + QByteArray(100 * 1024, 'x') + "\r\n";
    const QByteArray withNul = QByteArray("[SELVANE]\r\nCookie\0Days=7\r\nCookieDays=9\r\n", 40);
    const QByteArray truncated = "[SELVANE]\r\nCookieDays=1";

    IniFile::parse(binary);
    EXPECT_TRUE(IniFile::parse(nulls).sections().isEmpty());
    EXPECT_EQ(IniFile::parse(hugeValue).readString("SELVANE", "EdtAlert", {}).size(), 100 * 1024);
    EXPECT_EQ(IniFile::parse(withNul).readInteger("SELVANE", "CookieDays", 0), 9);
    EXPECT_EQ(IniFile::parse(truncated).readInteger("SELVANE", "CookieDays", 0), 1);
    EXPECT_TRUE(IniFile::parse(QByteArray(1 << 20, '[')).sections().isEmpty());
}

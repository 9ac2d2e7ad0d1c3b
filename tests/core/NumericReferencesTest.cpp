/*
 * Checks the fixed table of character sets and the conversion of page bytes into numeric character
 * references. ToNumericReferences takes a row index of CharsetTable, not a code page. The row's
 * code page decodes the bytes, and each resulting UTF-16 unit that is not ASCII becomes a decimal
 * reference. DecodeCodePage is the lower step that fails on a code page it does not know.
 */
#include "engine/CodePages.h"
#include "engine/LockSettings.h"
#include "engine/NumericReferences.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

// Finds a table row by its exact name. On a miss it records a failure and returns row 0, so the
// calling test still runs and reports both problems.
int rowOf(const char* name) {
    for (std::size_t i = 0; i < CharsetTable.size(); ++i) {
        if (std::string_view(CharsetTable[i].name) == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << name;
    return 0;
}

}  // namespace

// Row 0 is the default, with code page -1. Out-of-range indexes on either side also give -1 rather
// than reading past the table.
TEST(CharsetTable, HasTheThirtyThreeFixedRows) {
    ASSERT_EQ(CharsetTable.size(), 33U);
    EXPECT_EQ(CharsetTable[0].codePage, -1);
    EXPECT_STREQ(CharsetTable[0].name, "default");
    EXPECT_EQ(CharsetTable[31].codePage, 65001);
    EXPECT_STREQ(CharsetTable[32].name, "Thai (Windows)");
    EXPECT_EQ(charsetCodePage(99), -1);
    EXPECT_EQ(charsetCodePage(-5), -1);
}

TEST(NumericReferences, EveryCodePageOfTheTableConverts) {
    for (std::size_t row = 0; row < CharsetTable.size(); ++row) {
        const Result<QByteArray> out = ToNumericReferences("<p>Hi</p>", static_cast<int>(row));
        ASSERT_TRUE(out.ok()) << CharsetTable[row].name << ": " << out.errorMessage().toStdString();
        // The UTF-16 code pages 1200 and 1201 read bytes in pairs, so plain ASCII input does not
        // come back unchanged and is only required to convert without error.
        if (CharsetTable[row].codePage == 1200 || CharsetTable[row].codePage == 1201) continue;
        EXPECT_EQ(*out, "<p>Hi</p>") << CharsetTable[row].name;
    }
}

struct ReferenceCase {
    const char* charset;
    QByteArray input;
    QByteArray expected;
};

class NumericReferenceRows : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(NumericReferenceRows, Converts) {
    const ReferenceCase& c = GetParam();
    const Result<QByteArray> out = ToNumericReferences(c.input, rowOf(c.charset));
    ASSERT_TRUE(out.ok()) << out.errorMessage().toStdString();
    EXPECT_EQ(*out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NumericReferenceRows,
    ::testing::Values(
        // The default row reads bytes as the system code page, ISO-8859-1.
        ReferenceCase{"default", "caf\xe9 \x80", "caf&#233; &#128;"},
        ReferenceCase{"windows-1252", "\x80", "&#8364;"},
        ReferenceCase{"iso-8859-15", "\xa4", "&#8364;"},
        ReferenceCase{"windows-1251", "\xcf\xf0\xe8", "&#1055;&#1088;&#1080;"},
        ReferenceCase{"shift-jis", "\x82\xa0", "&#12354;"},
        ReferenceCase{"gb2312", "\xc4\xe3", "&#20320;"},
        ReferenceCase{"big5", "\xa4\xa4", "&#20013;"},
        ReferenceCase{"utf-8", "\xe2\x82\xac", "&#8364;"},
        // A character outside the basic plane: one reference per UTF-16 unit.
        ReferenceCase{"utf-8", "\xf0\x9f\x98\x80", "&#55357;&#56832;"},
        ReferenceCase{"utf-16", QByteArray("A\0\xac\x20", 4), "A&#8364;"},
        ReferenceCase{"unicodeFFFE", QByteArray("\0A\x20\xac", 4), "A&#8364;"},
        ReferenceCase{"utf-7", "+AKM-", "&#163;"},
        ReferenceCase{"EUC-JP", "\xa4\xa2", "&#12354;"},
        ReferenceCase{"macintosh", "\x80", "&#196;"},
        ReferenceCase{"Thai (Windows)", "\xa1", "&#3585;"},
        // Zero units are dropped.
        ReferenceCase{"utf-16", QByteArray("A\0\0\0B\0", 6), "AB"}));

TEST(NumericReferences, InvalidBytesBecomeReplacementCharactersNotEmptyContent) {
    // An invalid byte becomes the replacement character 65533, so corrupt input still yields a
    // page instead of an empty one.
    const Result<QByteArray> out = ToNumericReferences("a\xff" "b", rowOf("utf-8"));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, "a&#65533;b");
}

TEST(CodePages, UnknownCodePageIsAnErrorNotEmptyText) {
    // An unsupported code page gives an error naming the number, so the caller can tell it apart
    // from input that decodes to nothing.
    const Result<std::u16string> out = DecodeCodePage("abc", 12345);
    ASSERT_FALSE(out.ok());
    EXPECT_TRUE(out.errorMessage().contains(QStringLiteral("12345")));
}

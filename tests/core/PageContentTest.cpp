/*
 * Checks PageContent::fromFileBytes against DecodePageKeepingCharacters, the reference decoding,
 * over a table of named byte strings, 20000 random short strings and two pointer checks. Every
 * case goes through expectSameAsDecoder. It cuts both sides at the first zero byte. The
 * fromUnicode flag, the UTF-8 flag, the text and, for UTF-8 pages, the 8-bit piece must then
 * agree.
 */
#include "engine/PageDecoding.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace selvane;

namespace {

// Returns the bytes before the first zero byte, or all of them when there is none: for a, b, zero,
// c it gives ab.
QByteArray upToZero(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// PageContent must give what the page decoding through Qt's decoders gives,
// cut at the first zero byte: the UTF-8 where that is carried, else the 8-bit
// text, which a UTF-8 text gives as its 8-bit piece.
void expectSameAsDecoder(const QByteArray& fileBytes) {
    const DecodedPage decoded = DecodePageKeepingCharacters(fileBytes);
    const QByteArray utf8 = upToZero(decoded.utf8);
    const QByteArray text = upToZero(decoded.text);
    const PageContent page = PageContent::fromFileBytes(fileBytes);
    EXPECT_EQ(page.fromUnicode(), decoded.fromUnicode);
    // The page counts as UTF-8 only when some UTF-8 is left after the cut, so a zero byte at the
    // very start makes it 8-bit, as zero_first checks.
    EXPECT_EQ(page.utf8(), !utf8.isEmpty());
    EXPECT_EQ(page.text().toByteArray(), page.utf8() ? utf8 : text);
    if (page.utf8()) {
        // The identity callback hands back the whole piece, so the piece itself is compared with
        // the cut 8-bit text.
        EXPECT_EQ(page.eightBitPiece([](QByteArrayView all) { return all; }), text);
    }
}

}  // namespace

// The lambda given to INSTANTIATE_TEST_SUITE_P makes name the test's name, so it may hold only
// letters, digits and underscores.
struct DecodingCase {
    const char* name;
    QByteArray bytes;
};

class PageContentDecoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(PageContentDecoding, GivesWhatTheDecoderGives) {
    expectSameAsDecoder(GetParam().bytes);
}

// Marks, every length of sequence, every kind of invalid sequence, zero bytes
// before and after characters beyond the code page, and UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageContentDecoding,
    ::testing::Values(
        DecodingCase{"empty", ""}, DecodingCase{"ascii", "<p>plain</p>"},
        DecodingCase{"latin1_as_utf8", "<p>caf\xc3\xa9 \xc3\xbf \xc2\x80</p>"},
        DecodingCase{"first_beyond", "\xc4\x80"},
        DecodingCase{"cjk_and_emoji", "<p>\xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80 \xd0\x96</p>"},
        DecodingCase{"mark", "\xef\xbb\xbf<p>\xe2\x82\xac</p>"},
        DecodingCase{"mark_latin1", "\xef\xbb\xbf<p>\xc3\xa9</p>"},
        DecodingCase{"mark_only", "\xef\xbb\xbf"}, DecodingCase{"two_marks_only", "\xef\xbb\xbf\xef\xbb\xbf"},
        DecodingCase{"two_marks", "\xef\xbb\xbf\xef\xbb\xbfx"}, DecodingCase{"three_marks", "\xef\xbb\xbf\xef\xbb\xbf\xef\xbb\xbfx"},
        DecodingCase{"mark_inside", "<p>a\xef\xbb\xbf" "b</p>"},
        DecodingCase{"raw_latin1", "<p>caf\xe9</p>"}, DecodingCase{"truncated", "<p>\xe6\x9d"},
        DecodingCase{"lone_continuation", "a\x80z"}, DecodingCase{"overlong_2", "\xc0\xaf"},
        DecodingCase{"overlong_c1", "\xc1\xbf"}, DecodingCase{"overlong_3", "\xe0\x80\xaf"},
        DecodingCase{"overlong_4", "\xf0\x80\x80\xaf"}, DecodingCase{"surrogate", "\xed\xa0\x80"},
        DecodingCase{"beyond_last", "\xf4\x90\x80\x80"}, DecodingCase{"f5_lead", "\xf5\x80\x80\x80"},
        DecodingCase{"noncharacters", "\xef\xbf\xbf\xef\xb7\x90\xf4\x8f\xbf\xbf"},
        DecodingCase{"last_code_point", "\xf4\x8f\xbf\xbf"},
        DecodingCase{"zero_before_beyond", QByteArray("<p>a</p>\0\xe2\x82\xac", 12)},
        DecodingCase{"zero_after_beyond", QByteArray("\xe2\x82\xac\0b", 5)},
        DecodingCase{"zero_first", QByteArray("\0\xe2\x82\xac", 4)},
        DecodingCase{"zero_in_raw", QByteArray("\xe9\0\xe9", 3)},
        DecodingCase{"utf16_le", QByteArray("\xff\xfe<\0p\0>\0\xe9\0 \0\xac\x20=\xd8\0\xde", 18)},
        DecodingCase{"utf16_be_latin1", QByteArray("\xfe\xff\0<\0\xe9", 6)},
        DecodingCase{"utf16_zero_first", QByteArray("\xff\xfe\0\0\xac\x20", 6)},
        DecodingCase{"utf16_lone_surrogate", QByteArray("\xfe\xff\0<\xdf\xe2\0>\x20\xac", 10)}),
    [](const ::testing::TestParamInfo<DecodingCase>& row) { return std::string(row.param.name); });

// Short strings of the bytes that matter, at random: lead bytes, continuation
// bytes, marks, zero, ASCII.
TEST(PageContentDecoding, GivesWhatTheDecoderGivesForRandomBytes) {
    static constexpr unsigned char kBytes[] = {0x00, 0x3C, 0x61, 0x7F, 0x80, 0x8F, 0x9F, 0xA0, 0xAF, 0xBB, 0xBF,
                                               0xC0, 0xC2, 0xC3, 0xC4, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF4,
                                               0xF5, 0xFE, 0xFF};
    // A fixed seed gives the same 20000 strings on every run, so a failure can be repeated.
    QRandomGenerator random(18);
    for (int round = 0; round < 20000; ++round) {
        // bounded(1, 12) excludes 12, so lengths run from 1 to 11; the uninitialized bytes are all
        // overwritten on the next line.
        QByteArray bytes(random.bounded(1, 12), Qt::Uninitialized);
        for (char& c : bytes) c = static_cast<char>(kBytes[random.bounded(static_cast<int>(sizeof kBytes))]);
        // Every fourth round starts with the same three bytes as the mark cases, so marked input
        // is drawn too.
        if (round % 4 == 0) bytes.prepend("\xef\xbb\xbf");
        SCOPED_TRACE(bytes.toHex().toStdString());
        expectSameAsDecoder(bytes);
        // Stops at the first failing round, whose input the trace has shown in hex, instead of
        // piling up failures.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(PageContentDecoding, SharesTheFileBytesWhereTheTextIsThem) {
    const QByteArray ascii = "<p>plain</p>";
    // Equal data pointers show that the text points into the caller's buffer rather than into a
    // copy.
    EXPECT_EQ(PageContent::fromFileBytes(ascii).text().data(), ascii.constData());
    const QByteArray utf8 = "\xef\xbb\xbf<p>\xe2\x82\xac</p>";
    // With the leading three-byte mark, the text starts three bytes into that same buffer.
    EXPECT_EQ(PageContent::fromFileBytes(utf8).text().data(), utf8.constData() + 3);
}

/*
 * Checks the content cipher layer piece by piece: the byte encoding (EncodeBytes/DecodeBytes)
 * against fixed vectors and at every length, the keyed byte cipher and its KeyStream, and the
 * quoted, comma-separated chunk array that BuildChunkArray builds from them. Content is cut into
 * 256-byte chunks, and each chunk is encrypted on its own, by the key stream or, in faster mode,
 * by XOR with one key value. Each encrypted chunk is then encoded, quoted and joined with commas
 * and CRLF breaks. ChunkArrayText must give the same array as BuildChunkArray over the joined
 * content, handed to a writer in blocks. Two helpers make seeded random content without zero bytes
 * and split an array back into its unquoted elements.
 */
#include "engine/ContentCipher.h"
#include "engine/PasswordCode.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace selvane;

namespace {

// Seeded, so every run sees the same bytes. Values are drawn from 1 to 255 and never 0, because
// BuildChunkArray stops at the first zero byte and random content with a zero in it would be cut
// short.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = static_cast<char>(random.bounded(1, 256));
    return bytes;
}

// Splits an array on commas, trims the spaces and CRLF breaks around each element, checks the
// single quotes at both ends and returns what lies between them, ready to decode or to compare
// with a chunk cipher's output. Callers skip empty arrays, since splitting one yields a single
// empty element that fails the quote check.
QList<QByteArray> arrayElements(const QByteArray& array) {
    QList<QByteArray> elements;
    for (QByteArray element : array.split(',')) {
        element = element.trimmed();
        EXPECT_TRUE(element.startsWith('\'') && element.endsWith('\'')) << element.toStdString();
        // mid(1, size - 2) drops both quotes: for the 4-byte element 'hB' it keeps the 2 bytes
        // from index 1.
        elements.append(element.mid(1, element.size() - 2));
    }
    return elements;
}

}  // namespace

struct EncodeCase {
    const char* data;
    const char* encoded;
};

class EncodeBytesVectors : public ::testing::TestWithParam<EncodeCase> {};

// Each vector is checked in both directions, so the encoder and the decoder are tied to the fixed
// outputs and not only to each other.
TEST_P(EncodeBytesVectors, EncodeAndDecode) {
    const QByteArray data(GetParam().data);
    EXPECT_EQ(EncodeBytes(data), GetParam().encoded);
    EXPECT_EQ(DecodeBytes(GetParam().encoded), data);
}

// Output grows by one character per byte until a group of three is full: 1 byte gives 2
// characters, 2 bytes give 3 and 3 bytes give 4.
INSTANTIATE_TEST_SUITE_P(Published, EncodeBytesVectors,
                         ::testing::Values(EncodeCase{"", ""}, EncodeCase{"a", "hB"},
                                           EncodeCase{"ab", "hJG"}, EncodeCase{"abc", "hJ2Y"}));

TEST(EncodeBytes, RoundTripsEveryByteValueAtEveryLength) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    // Lengths 0 through 256 cover every remainder mod 3 and every byte value from 0 to 255, zero
    // included, which the encoder must carry like any other.
    for (qsizetype length = 0; length <= all.size(); ++length) {
        const QByteArray data = all.left(length);
        const QByteArray encoded = EncodeBytes(data);
        // Each full group of 3 bytes takes 4 characters, and a remainder r takes r + 1: length 7
        // gives 7 / 3 * 4 = 8 plus 1 + 1 = 2, so 10 characters.
        EXPECT_EQ(encoded.size(), length / 3 * 4 + (length % 3 ? length % 3 + 1 : 0));
        // ASSERT stops at the first failing length, and the streamed length names it.
        ASSERT_EQ(DecodeBytes(encoded), data) << length;
    }
    // The decoder skips what is not in the alphabet, as the script does.
    EXPECT_EQ(DecodeBytes("h J\r\n2=Y"), "abc");
}

// 700 random bytes give enough positions that an equal output by chance is not a concern for these
// checks.
TEST(CipherBytes, IsItsOwnInverseAndDependsOnTheWholeKey) {
    const QByteArray data = randomBytes(700, 1);
    const Result<QByteArray> once = CipherBytes("key", data);
    ASSERT_TRUE(once.ok());
    EXPECT_NE(*once, data);
    // Ciphering the cipher text again with the same key restores the data, so the same routine
    // both encrypts and decrypts.
    EXPECT_EQ(*CipherBytes("key", *once), data);
    // 'kez' changes only the last key byte, and 'yek' only the order of the bytes, so the output
    // must depend on every key byte and on its position.
    EXPECT_NE(*CipherBytes("kez", data), *once);
    EXPECT_NE(*CipherBytes("yek", data), *once);
}

TEST(CipherBytes, FirstOutputUsesStateIndexZeroAfterTheShortKeySchedule) {
    // Key "A" (65): one schedule step swaps S[0] and S[65]. Then x=0, y=S[0]=65,
    // swap back, output uses S[(0 + 65) mod 256] = 65, so 0 encrypts to 65.
    const Result<QByteArray> out = CipherBytes("A", QByteArray(1, '\0'));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(static_cast<unsigned char>(out->at(0)), 65);
}

// A 256-byte key, one byte per state entry, is accepted. A 257-byte key is refused with a message,
// both by CipherBytes and when a KeyStream is built from it directly.
TEST(CipherBytes, RefusesKeysLongerThanTheStateAndAcceptsTheLongestItCanTake) {
    EXPECT_TRUE(CipherBytes(QByteArray(256, 'k'), "data").ok());
    const Result<QByteArray> tooLong = CipherBytes(QByteArray(257, 'k'), "data");
    ASSERT_FALSE(tooLong.ok());
    EXPECT_FALSE(tooLong.errorMessage().isEmpty());
    EXPECT_FALSE(KeyStream::fromKey(QByteArray(257, 'k')).ok());
}

TEST(CipherBytes, EmptyKeyLeavesTheIdentityPermutation) {
    // With S untouched: n=0 gives S[0]=0; n=1 swaps S[1] with itself, gives S[2]=2;
    // n=2 swaps S[2] and S[3], gives S[3+2]=5.
    const Result<QByteArray> out = CipherBytes({}, QByteArray(3, '\0'));
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, QByteArray("\x00\x02\x05", 3));
}

// One row per content size: the expected element count, the CRLF breaks in the array and the
// decoded size of the last element. With 256-byte chunks, 257 bytes give 2 elements, the last
// holding 1 byte.
struct LayoutCase {
    qsizetype contentSize;
    qsizetype elements;
    qsizetype lineBreaks;
    qsizetype lastElementBytes;
};

class ChunkArrayLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ChunkArrayLayout, ElementsCommasAndLines) {
    const LayoutCase c = GetParam();
    const QByteArray key = MakePasswordCode("plinker");
    // Stream mode and faster mode must give the same layout, since only the cipher applied to each
    // chunk differs.
    for (const bool faster : {false, true}) {
        const QByteArray array = BuildChunkArray(randomBytes(c.contentSize, 3), key, faster);
        // Empty content gives an empty array, not one empty quoted element.
        if (c.elements == 0) {
            EXPECT_TRUE(array.isEmpty());
            continue;
        }
        const QList<QByteArray> elements = arrayElements(array);
        ASSERT_EQ(elements.size(), c.elements);
        // Per the cases, nine elements stay on one line, ten to seventeen bring one break, and
        // eighteen bring two.
        EXPECT_EQ(array.count("\r\n"), c.lineBreaks);
        EXPECT_EQ(DecodeBytes(elements.last()).size(), c.lastElementBytes);
        // No comma follows the last element, even when that element fills a whole chunk.
        EXPECT_FALSE(array.endsWith(','));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChunkArrayLayout,
                         ::testing::Values(LayoutCase{0, 0, 0, 0}, LayoutCase{1, 1, 0, 1},
                                           LayoutCase{256, 1, 0, 256}, LayoutCase{257, 2, 0, 1},
                                           LayoutCase{9 * 256, 9, 0, 256},
                                           LayoutCase{10 * 256, 10, 1, 256},
                                           LayoutCase{17 * 256, 17, 1, 256},
                                           LayoutCase{18 * 256, 18, 2, 256}));

TEST(ChunkArray, TenChunksBreakTheLineAfterTheCommaBehindElementEight) {
    const QByteArray array = BuildChunkArray(randomBytes(10 * 256, 4), MakePasswordCode("x"), false);
    // Splitting on '\n' leaves the '\r' at the end of the first line. That line must therefore end
    // with quote, comma, CR and hold nine commas, leaving the tenth element alone on the second
    // line.
    const QList<QByteArray> lines = array.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("',\r"));
    EXPECT_EQ(lines[0].count(','), 9);
    EXPECT_EQ(lines[1].count('\''), 2);
}

TEST(ChunkArray, EveryChunkIsTheCipherOfItsBytesUnderTheContentKey) {
    // 3 * 256 + 17 = 785 bytes give four chunks, the last one 17 bytes long.
    const QByteArray content = randomBytes(3 * 256 + 17, 5);
    const QByteArray key = MakePasswordCode("secret");
    const QList<QByteArray> streamElements = arrayElements(BuildChunkArray(content, key, false));
    const QList<QByteArray> fasterElements = arrayElements(BuildChunkArray(content, key, true));
    ASSERT_EQ(streamElements.size(), 4);
    for (qsizetype j = 0; j < streamElements.size(); ++j) {
        // For j = 3, mid clamps to the 17 bytes that remain.
        const QByteArray chunk = content.mid(j * 256, 256);
        // Each element equals the cipher of its chunk computed alone, so the key stream starts
        // afresh for every chunk and does not run on across chunks. EncryptChunk returns a result
        // that must be dereferenced, while XorEncryptChunk returns the encoded text directly.
        EXPECT_EQ(streamElements[j], *EncryptChunk(key, chunk)) << j;
        EXPECT_EQ(fasterElements[j], XorEncryptChunk(key, chunk)) << j;
    }
}

TEST(ChunkArray, FasterModeXorsWithTheCheckValue) {
    const QByteArray key = MakePasswordCode("abc");  // check value 0x5F
    // The faster cipher XORs each byte with that one value; its output is encoded text, so it is
    // decoded before being compared with the single byte 'A' ^ 0x5F.
    EXPECT_EQ(DecodeBytes(XorEncryptChunk(key, "A")), QByteArray(1, static_cast<char>('A' ^ 0x5F)));
}

TEST(ChunkArray, ContentStopsAtItsFirstZeroByte) {
    const QByteArray key = MakePasswordCode("k");
    EXPECT_EQ(BuildChunkArray(QByteArray("abc\0def", 7), key, false),
              BuildChunkArray("abc", key, false));
    EXPECT_TRUE(BuildChunkArray(QByteArray("\0abc", 4), key, false).isEmpty());
}

TEST(ChunkArray, CipherOutputWithZeroBytesKeepsItsLength) {
    // XOR with the stream's own bytes yields zero cipher bytes; all must be encoded.
    const QByteArray key = MakePasswordCode("zero");
    // The first 256 bytes of this key's stream, the same bytes the single chunk is XORed with.
    const QByteArray stream = KeyStream::fromKey(key)->bytes(256);
    QByteArray content = stream;
    content.replace('\0', '\x01');  // content itself must not stop early
    const QList<QByteArray> elements = arrayElements(BuildChunkArray(content, key, false));
    ASSERT_EQ(elements.size(), 1);
    const QByteArray cipher = DecodeBytes(elements[0]);
    ASSERT_EQ(cipher.size(), 256);
    // Where a stream byte is nonzero, the content equals it and the cipher byte is 0. Where the
    // stream byte is 0, the content is 1 and so is the cipher byte. The zeros thus number 256
    // minus the stream's own zero bytes, and the encoder must keep every one of them.
    EXPECT_GT(cipher.count('\0'), 200);
}

TEST(ChunkArray, ReportsBetweenEveryChunk) {
    int calls = 0;
    // 5 * 256 + 1 bytes make six chunks, the last holding one byte, and here the callback runs
    // once per chunk: six times.
    BuildChunkArray(randomBytes(5 * 256 + 1, 6), MakePasswordCode("k"), false, [&] { ++calls; });
    EXPECT_EQ(calls, 6);
}

// The array made in blocks from two pieces is the array of the joined content:
// pieces ending inside a chunk and on its edge, zero bytes in either piece,
// and arrays of several blocks.
TEST(ChunkArray, InBlocksFromTwoPiecesIsTheArrayOfThemJoined) {
    // zeroAt indexes the joined content, so it can fall in either piece or on the seam: 1000 with
    // contentSize 1000 is the first byte of more.
    struct Case {
        qsizetype contentSize;
        qsizetype moreSize;
        qsizetype zeroAt;  // in the joined content; -1 for none
    };
    // {255, 1} ends the first piece one byte short of a chunk edge, and {256, 0} ends it exactly
    // on the edge. {300, 700, 200} puts the zero inside content, so all of more is dropped. {9 *
    // 256, 1} makes the tenth element that brings the first line break. 200000 bytes make an array
    // of several blocks.
    const Case cases[] = {{0, 0, -1},        {0, 10, -1},       {10, 0, -1},     {255, 1, -1},
                          {256, 0, -1},      {256, 256, -1},    {257, 300, -1},  {300, 700, 200},
                          {300, 700, 400},   {1000, 5, 1000},   {9 * 256, 1, -1}, {10 * 256 + 3, 253, -1},
                          {200000, 777, -1}, {150001, 0, 100000}};
    const QByteArray key = MakePasswordCode("pieces");
    for (const Case& c : cases) {
        for (const bool faster : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.contentSize << " + " << c.moreSize << ", zero at " << c.zeroAt
                                              << (faster ? ", faster" : ""));
            // The same seed serves every case, so the pieces differ only by length and by the
            // zero. The expected array comes from BuildChunkArray over the joined bytes.
            QByteArray joined = randomBytes(c.contentSize + c.moreSize, 9);
            if (c.zeroAt >= 0) joined[c.zeroAt] = '\0';
            const QByteArray content = joined.left(c.contentSize);
            const QByteArray more = joined.mid(c.contentSize);
            const QByteArray whole = BuildChunkArray(joined, key, faster);

            const ChunkArrayText text(content, more, key, faster);
            // size() is known before anything is written and must match the full array's length.
            EXPECT_EQ(text.size(), whole.size());
            QByteArray written;
            int blocks = 0;
            // The writer appends each block and returns true to ask for more. writeTo must report
            // success once the whole array has been handed over.
            EXPECT_TRUE(text.writeTo([&](QByteArrayView block) {
                written.append(block);
                ++blocks;
                return true;
            }));
            EXPECT_EQ(written, whole);
            // A large array is never handed on whole.
            if (whole.size() > 128 * 1024) {
                EXPECT_GT(blocks, 1);
            }
            // Up to 64 KiB the array comes in at most one block; an empty array may come in none.
            if (whole.size() <= 64 * 1024) {
                EXPECT_LE(blocks, 1);
            }
        }
    }
}

TEST(ChunkArray, InBlocksStopsWhenTheWriterRefuses) {
    // 300000 bytes make an array far over 128 KiB, so more than two blocks would be available.
    const QByteArray content = randomBytes(300000, 10);
    const ChunkArrayText text(content, {}, MakePasswordCode("stop"), false);
    int blocks = 0;
    // The writer accepts the first block and refuses the second, so writeTo must return false and
    // make no third call.
    EXPECT_FALSE(text.writeTo([&](QByteArrayView) { return ++blocks < 2; }));
    EXPECT_EQ(blocks, 2);
}

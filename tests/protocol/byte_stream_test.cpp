/*
 * Exercises a byte stream that works on a vector: where its read and end positions stand, how the
 * buffer grows, and what a failed call leaves behind. A new stream has both positions at the end
 * of its bytes, so a test that reads must first rewind with setReadPosition(0), while a write
 * appends at the end position. String and block calls take their width from the last
 * setStringSize. Tests over a local vector compare that vector directly, since the stream writes
 * through to it.
 */
#include "protocol/byte_stream.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/exceptions.hpp"

namespace vestra {
namespace byte_stream_test {

using Bytes = ByteStream::Bytes;

// Holds the buffer by value, so a later change to the stream's vector cannot reach a snapshot
// taken earlier. The defaulted comparison covers the contents, both positions and both string
// widths.
struct Snapshot {
    Bytes buffer;
    std::size_t read;
    std::size_t end;
    std::size_t min;
    std::size_t max;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const ByteStream& s) {
    // The order must match the fields of Snapshot: four of them share one type, so a swap would
    // still compile.
    return {s.buffer(), s.readPosition(), s.endPosition(), s.minStringSize(), s.maxStringSize()};
}

// A stream over {41 42 00 43 44 45} with the read position on its first byte.
ByteStream answerStream(Bytes& bytes) {
    // Filled before the stream is built, because the stream takes its end position, here 6, from
    // the size at construction. The caller's vector must outlive the returned stream, which refers
    // to it.
    bytes = {0x41, 0x42, 0x00, 0x43, 0x44, 0x45};
    ByteStream s(bytes);
    s.setReadPosition(0);
    return s;
}

TEST(ByteStreamTest, FreshStreamOfCapacityHasNothingToReadUntilReset) {
    ByteStream s(16);
    // Both positions equal the capacity, so 16 - 16 = 0 bytes are readable and even a one-byte
    // read throws.
    EXPECT_EQ(s.readPosition(), 16u);
    EXPECT_EQ(s.endPosition(), 16u);
    EXPECT_EQ(s.buffer(), Bytes(16, 0));
    std::uint8_t byte = 0;
    EXPECT_THROW(s.read(&byte, 1), OutOfRangeException);

    // Brings both positions back to 0, so the three bytes land at the front. The buffer stays at
    // 16 bytes: its size is the capacity, and the end position tells how much of it is data.
    s.reset();
    const std::uint8_t three[] = {1, 2, 3};
    s.write(three, 3);
    EXPECT_EQ(s.readPosition(), 0u);
    EXPECT_EQ(s.endPosition(), 3u);
    EXPECT_EQ(s.buffer().size(), 16u);
}

TEST(ByteStreamTest, StreamOverVectorReadsFromItAfterRewind) {
    Bytes bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ByteStream s(bytes);
    // Comparing addresses shows that the stream uses the caller's vector itself and not a copy
    // with equal contents.
    EXPECT_EQ(&s.buffer(), &bytes);
    EXPECT_EQ(s.readPosition(), 10u);
    EXPECT_EQ(s.endPosition(), 10u);

    s.setReadPosition(0);
    // One byte more than the vector holds, so the request fails as a whole instead of delivering
    // the ten bytes that are there.
    std::uint8_t eleven[11] = {};
    try {
        s.read(eleven, 11);
        FAIL() << "a read past the end must throw";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "ByteStream logical data size < buffer for output");
    }
    EXPECT_EQ(s.readPosition(), 0u);
    EXPECT_EQ(eleven[0], 0) << "nothing is copied by a failed read";

    s.read(eleven, 10);
    EXPECT_EQ(s.readPosition(), 10u);
    EXPECT_EQ(eleven[9], 9);
    s.read(eleven, 0);  // nothing left, and nothing asked
}

// The end position starts at the vector's size, 4, so five bytes take it to 9 and nothing already
// there is overwritten. The vector's size matches the data with no spare bytes, which lets callers
// use it as the message length.
TEST(ByteStreamTest, WriteAppendsToOutsideVectorAndGrowsItExactly) {
    Bytes bytes{0xAA, 0xBB, 0xCC, 0xDD};
    ByteStream s(bytes);
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    s.write(five, 5);
    EXPECT_EQ(bytes, (Bytes{0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.endPosition(), 9u);

    // An empty block is a valid write that changes nothing.
    s.write(Bytes{});
    EXPECT_EQ(bytes.size(), 9u);
    s.write(Bytes{6});
    EXPECT_EQ(bytes.back(), 6);
}

// Short blocks are copied byte by byte, longer ones in one go: every size on both sides of the
// switch lands whole, after what was there, and reads back the same.
TEST(ByteStreamTest, BlocksOfEverySmallSizeWriteAndReadBackWhole) {
    for (std::size_t n = 0; n <= 20; ++n) {
        // For n = 0 the block's data pointer may be null, so a zero-length read or write has to
        // accept that.
        Bytes block(n);
        for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<std::uint8_t>(0xA0 + i);
        // The three leading bytes show that a block goes after existing data, and the 0xEE written
        // later shows that the end position moved by exactly n. Block bytes run from 0xA0 to at
        // most 0xB3, so neither marker can be mistaken for one of them.
        Bytes bytes{0x01, 0x02, 0x03};
        ByteStream s(bytes);
        s.write(block.data(), n);
        s.write(Bytes{0xEE});
        Bytes expected{0x01, 0x02, 0x03};
        expected.insert(expected.end(), block.begin(), block.end());
        expected.push_back(0xEE);
        EXPECT_EQ(bytes, expected) << n << " bytes";

        s.setReadPosition(3);
        // One byte longer than the read, with a value that no block contains, so a copy that runs
        // too far changes back[n].
        Bytes back(n + 1, 0x55);
        s.read(back.data(), n);
        EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(n)), block)
            << n << " bytes";
        EXPECT_EQ(back[n], 0x55) << "read past the block of " << n << " bytes";
        EXPECT_EQ(s.readPosition(), 3 + n);
    }
}

TEST(ByteStreamTest, ResetWithClearZeroesTheBytesAndKeepsTheSize) {
    ByteStream s(4);
    s.reset();
    s.write(Bytes{9, 9, 9});
    // Non-zero widths are set so that the check after reset can show they were cleared.
    s.setStringSize(StringSize(2, 5));
    // Without clearing, reset keeps the old bytes; the fourth is 0 because three were written into
    // a buffer of four.
    s.reset(false);
    EXPECT_EQ(s.buffer(), (Bytes{9, 9, 9, 0}));
    EXPECT_EQ(s.maxStringSize(), 0u);
    s.reset(true);
    EXPECT_EQ(s.buffer(), Bytes(4, 0));
}

// The minimum pads with zeros and the maximum cuts. With {4, 8}, two letters become four bytes,
// six stay as they are and ten are cut to eight. A width of {0, 0} writes nothing, and {3} sets
// both limits, so an empty text gives three zeros.
TEST(ByteStreamTest, WriteStringFollowsTheFieldWidth) {
    const struct {
        std::string text;
        StringSize size;
        Bytes expected;
    } cases[] = {
        {"AB", {4, 8}, {0x41, 0x42, 0, 0}},
        {"ABCDEFGHIJ", {4, 8}, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48}},
        {"ABCDEF", {4, 8}, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46}},
        {"ABCDEF", {0, 0}, {}},
        {"", {3}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes bytes;
        ByteStream s(bytes);
        s.setStringSize(c.size);
        s.writeString(c.text);
        EXPECT_EQ(bytes, c.expected);
        EXPECT_EQ(s.endPosition(), c.expected.size());
    }
}

TEST(ByteStreamTest, ReadStringTakesExactlyMinBytesAndStopsAtZero) {
    const struct {
        Bytes field;
        std::string expected;
    } cases[] = {
        {{0x41, 0x42, 0x00, 0x43, 0x44, 0x45}, "AB"},
        {{0x41, 0x42, 0x43, 0x44, 0x45, 0x46}, "ABCDEF"},
        {{0x00, 0x42, 0x43, 0x44, 0x45, 0x46}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Bytes bytes = c.field;
        // Lies just past the six-byte field; a read that took too much would move the position to
        // 7.
        bytes.push_back(0x7F);
        ByteStream s(bytes);
        s.setReadPosition(0);
        s.setStringSize(StringSize(6, 6));
        // Old contents show that the target is replaced, even when the field starts with a zero
        // and the result is empty.
        std::string text = "old";
        s.readString(text);
        EXPECT_EQ(text, c.expected);
        // The whole field is consumed although the text may end sooner: for "AB" the four bytes
        // after the letters are skipped too, so the next field starts in the right place.
        EXPECT_EQ(s.readPosition(), 6u);
    }
}

TEST(ByteStreamTest, ReadBytesReplacesTheHeadOfTheTarget) {
    Bytes bytes;
    ByteStream s = answerStream(bytes);
    s.setStringSize(StringSize(2, 2));

    // Shorter than the width of 2, so the target has to grow to hold both bytes.
    Bytes shorter{0xEE};
    s.readBytes(shorter);
    EXPECT_EQ(shorter, (Bytes{0x41, 0x42}));

    // Longer than the width, so the first two bytes are replaced and 3, 4 stay. After such a call
    // the target's size does not tell how many bytes were read.
    Bytes longer{1, 2, 3, 4};
    s.readBytes(longer);
    EXPECT_EQ(longer, (Bytes{0x00, 0x43, 3, 4}));
    EXPECT_EQ(s.readPosition(), 4u);
}

// The low byte goes first and the width is the caller's choice: 1000 is 0x03E8, so five bytes give
// E8 03 00 00 00.
TEST(ByteStreamTest, IntegerFieldsAreLittleEndian) {
    Bytes bytes;
    ByteStream s(bytes);
    s.writeUint(1000, 5);
    s.writeUint(0x1122334455667788ull, 8);
    // A value wider than its field loses its high bits without an error: 0x1FF in one byte is
    // stored as FF.
    s.writeUint(0x1FF, 1);
    EXPECT_EQ(bytes, (Bytes{0xE8, 0x03, 0x00, 0x00, 0x00, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22,
                            0x11, 0xFF}));

    s.setReadPosition(0);
    EXPECT_EQ(s.readUint(5), 1000u);
    EXPECT_EQ(s.readUint(8), 0x1122334455667788ull);
    // After 5 + 8 bytes one of the 14 is left. Starting from -1 exposes a read that stores just
    // the low byte, since the value would then stay -1 instead of 255.
    std::int32_t widened = -1;
    s.read(widened);
    EXPECT_EQ(widened, 255) << "a single byte is zero-extended";

    // Widths of 1, 5 and 8 work above; 0 and 9 lie just outside what a 64-bit value can fill.
    EXPECT_THROW(s.writeUint(1, 0), OutOfRangeException);
    EXPECT_THROW(s.writeUint(1, 9), OutOfRangeException);
}

TEST(ByteStreamTest, FailuresThrowTheirCodeAndLeaveTheStreamUnchanged) {
    const std::string position = "ByteStream data position > command end position";
    const std::string shortData = "ByteStream logical data size < buffer for output";
    using Step = std::function<void(ByteStream&)>;
    const struct {
        const char* name;
        // Runs before the snapshot, so the moves it makes are not counted as changes by the
        // failing step.
        Step setup;
        Step failing;
        std::int32_t code;
        std::string text;
    } cases[] = {
        {"read past the end", [](ByteStream& s) { s.setReadPosition(3); },
         [](ByteStream& s) {
             std::uint8_t out[4];
             s.read(out, 4);
         },
         -9, shortData},
        {"read of a 1-byte integer at the end", [](ByteStream& s) { s.setReadPosition(6); },
         [](ByteStream& s) {
             std::int32_t v;
             s.read(v);
         },
         -9, shortData},
        {"readUint past the end", [](ByteStream& s) { s.setReadPosition(2); },
         [](ByteStream& s) { s.readUint(5); }, -9, shortData},
        {"readBytes past the end",
         [](ByteStream& s) {
             s.setReadPosition(1);
             s.setStringSize(StringSize(6));
         },
         [](ByteStream& s) {
             Bytes out;
             s.readBytes(out);
         },
         -9, shortData},
        {"readString with min 6 and 5 bytes left",
         [](ByteStream& s) {
             // The same state as in the readBytes case, five bytes left for a width of six, yet
             // readString reports -11 with the position text where readBytes reports -9. Callers
             // that look at the code see two different errors.
             s.setReadPosition(1);
             s.setStringSize(StringSize(6));
         },
         [](ByteStream& s) {
             std::string out;
             s.readString(out);
         },
         -11, position},
        {"read position beyond the end", [](ByteStream& s) { s.setEndPosition(4); },
         [](ByteStream& s) { s.setReadPosition(5); }, -11, position},
        {"end before the read position", [](ByteStream& s) { s.setReadPosition(3); },
         [](ByteStream& s) { s.setEndPosition(2); }, -11, position},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        ByteStream s = answerStream(bytes);
        c.setup(s);
        const Snapshot before = snapshot(s);
        try {
            c.failing(s);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.what(), c.text);
        }
        EXPECT_TRUE(snapshot(s) == before);
    }
}

TEST(ByteStreamTest, StringSizeRefusesMaxBelowMin) {
    try {
        // The check is in the constructor, so a StringSize with max below min cannot be built this
        // way; equal limits are accepted.
        StringSize(100, 40);
        FAIL() << "max below min must throw";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "min string size must be less then max string size");
    }
    const StringSize equal(40, 40);
    const StringSize wider(40, 100);
    const StringSize single(7);
    EXPECT_EQ(equal.max, 40u);
    EXPECT_EQ(wider.max, 100u);
    EXPECT_EQ(single.min, 7u);
    EXPECT_EQ(single.max, 7u);
}

TEST(ByteStreamTest, SetEndPositionBeyondTheVectorGrowsIt) {
    Bytes bytes{1, 2};
    ByteStream s(bytes);
    // The vector grows from 2 to 5 bytes and the new ones are zero, so the three-byte integer read
    // from position 2 is 0.
    s.setEndPosition(5);
    EXPECT_EQ(bytes, (Bytes{1, 2, 0, 0, 0}));
    s.setReadPosition(2);
    EXPECT_EQ(s.readUint(3), 0u);
}

// What a copy shares depends on where the bytes live: a stream with its own storage gets a
// separate buffer, a stream over an outside vector keeps pointing at that vector.
TEST(ByteStreamTest, CopiesAndMovesKeepTheirOwnStorage) {
    ByteStream original(2);
    original.reset();
    original.write(Bytes{7, 8});

    ByteStream copy(original);
    // The 9 lands after 7, 8, so the copy took over the end position along with the bytes.
    copy.write(Bytes{9});
    EXPECT_EQ(original.buffer(), (Bytes{7, 8}));
    EXPECT_EQ(copy.buffer(), (Bytes{7, 8, 9}));
    EXPECT_NE(&copy.buffer(), &original.buffer());

    ByteStream moved(std::move(copy));
    EXPECT_EQ(moved.buffer(), (Bytes{7, 8, 9}));
    moved.write(Bytes{10});
    EXPECT_EQ(moved.endPosition(), 4u);

    Bytes outside{1};
    ByteStream over(outside);
    ByteStream overCopy(over);
    overCopy.write(Bytes{2});
    EXPECT_EQ(outside, (Bytes{1, 2})) << "a copy of a stream over a vector shares that vector";

    // Assigning to a stream that already has storage must replace its bytes without tying the two
    // buffers together.
    original = moved;
    EXPECT_EQ(original.buffer(), (Bytes{7, 8, 9, 10}));
    EXPECT_NE(&original.buffer(), &moved.buffer());
}

TEST(ByteStreamTest, BitFunctions) {
    std::uint8_t bits[2] = {};
    // Bits are numbered from the top bit of the first byte: 9 is byte 1, second bit from the top,
    // which is 0x40, and 0 is 0x80 of byte 0.
    setBit(bits, 9);
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(bits[1], 0x40);
    setBit(bits, 0);
    EXPECT_EQ(bits[0], 0x80);

    // The bit order is mirrored: 0xA0 is 10100000 and becomes 00000101, which is 0x05.
    const struct {
        std::uint8_t in;
        std::uint8_t out;
    } cases[] = {{0xA0, 0x05}, {0x01, 0x80}, {0x03, 0xC0}, {0x00, 0x00}, {0xFF, 0xFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(reverseBits(c.in), c.out) << int(c.in);
    }
    // The counter is wider than a byte, because an 8-bit one would wrap to 0 and the loop would
    // not end.
    for (unsigned b = 0; b < 256; ++b) {
        EXPECT_EQ(reverseBits(reverseBits(static_cast<std::uint8_t>(b))), b);
    }
}

}  // namespace byte_stream_test
}  // namespace vestra

/*
 * Feeds hand-written device answers to the response parsers and checks what they read. An answer
 * begins with the echoed command code, one byte or two for an FF code, and a result byte. The
 * shared head parser returns whether fields follow, and the derived responses read theirs only
 * then. The other tests cover the log line for a wrong echo, turning an error into an exception,
 * answers that end too soon, and a fiscal result whose layout is chosen by its length.
 */
#include "commands/base_response.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "protocol/exceptions.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"

namespace vestra {
namespace base_response_test {

using Bytes = std::vector<std::uint8_t>;

TEST(BaseResponse, HeadChecksTheEchoAndTheResult) {
    struct Case {
        std::uint16_t expected;
        Bytes answer;
        bool fieldsFollow;
        std::int32_t error;
        std::uint16_t code;
        // Shows how much the head consumed. With a wrong echo it is two bytes for either code
        // width: 11 00 is used up, while FF 02 00 keeps its result byte unread. With a matching FF
        // code the third byte is read as the result, hence 3.
        std::size_t readPosition;
    } cases[] = {
        {0x10, {0x10, 0x00, 0x07}, true, 0, 0x10, 2},
        {0x10, {0x10, 0x33}, false, 51, 0x10, 2},
        {0x10, {0x11, 0x00}, false, -11, 0x11, 2},
        {0xFF01, {0xFF, 0x02, 0x00}, false, -11, 0xFF02, 2},
        {0xFF01, {0xFF, 0x01, 0x00, 0x07}, true, 0, 0xFF01, 3},
        {0xFE, {0xFE, 0x00, 0x01}, true, 0, 0xFE, 2},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.answer;
        ByteStream stream(bytes);
        stream.setReadPosition(0);
        BaseResponse response;
        // The return value is false both for a device error and for a wrong echo, so a caller has
        // to look at error to tell 51 from -11.
        EXPECT_EQ(BaseResponse::fillFields(stream, c.expected, response), c.fieldsFollow);
        EXPECT_EQ(response.error, c.error);
        EXPECT_EQ(response.code, c.code);
        EXPECT_EQ(stream.readPosition(), c.readPosition);
    }
}

TEST(BaseResponse, EchoMismatchIsLoggedWithBothCodes) {
    if (std::getenv("VESTRA_LOG_FLAGS") != nullptr) {
        GTEST_SKIP() << "the line needs the 0x10 switch, on when VESTRA_LOG_FLAGS is unset";
    }
    // The capture has to exist before fillFields runs, since the line is written during that call.
    vestra_test::LogLines log;
    Bytes bytes{0xFF, 0x02, 0x00};
    ByteStream stream(bytes);
    stream.setReadPosition(0);
    BaseResponse response;
    BaseResponse::fillFields(stream, 0xFF01, response);
    EXPECT_TRUE(log.contains("expected command code FF01, got FF02"));
}

// Zero passes without effect. A non-zero error, here -1, comes back unchanged as the exception's
// code.
TEST(BaseResponse, ThrowOnErrorCarriesTheCode) {
    BaseResponse response;
    response.error = 0;
    EXPECT_NO_THROW(response.throwOnError());
    response.error = -1;
    try {
        response.throwOnError();
        FAIL();
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), -1);
    }
}

TEST(SharedResponses, FieldsAreReadOnlyAfterResultZero) {
    // After the head come operator 05 and a five-byte amount, low byte first: 39 30 00 00 00 is
    // 0x3039, or 12345. The trailing AA shows that extra bytes do not disturb the parse.
    Bytes ok{0x85, 0x00, 0x05, 0x39, 0x30, 0x00, 0x00, 0x00, 0xAA};
    ByteStream stream(ok);
    stream.setReadPosition(0);
    MoneyChangeResponse change;
    MoneyChangeResponse::fillFields(stream, 0x85, change);
    EXPECT_EQ(change.operatorNumber, 5);
    EXPECT_EQ(change.change, 12345u);

    // A refused answer stops after the result byte. Reading on would run past the end, so the
    // operator number must keep its default of 0.
    Bytes refused{0x85, 0x50};
    ByteStream refusedStream(refused);
    refusedStream.setReadPosition(0);
    MoneyChangeResponse untouched;
    MoneyChangeResponse::fillFields(refusedStream, 0x85, untouched);
    EXPECT_EQ(untouched.error, 0x50);
    EXPECT_EQ(untouched.operatorNumber, 0);

    // Each date is three bytes kept in the order they arrive, while the session numbers are two
    // bytes each, low byte first, so 10 00 is 0x10.
    Bytes ranged{0x64, 0x00, 1, 2, 24, 3, 4, 25, 0x10, 0x00, 0x20, 0x00};
    ByteStream rangedStream(ranged);
    rangedStream.setReadPosition(0);
    RangedFiscalReportResponse range;
    RangedFiscalReportResponse::fillFields(rangedStream, 0x64, range);
    EXPECT_EQ(range.firstSessionDate, (std::array<std::uint8_t, 3>{1, 2, 24}));
    EXPECT_EQ(range.lastSessionDate, (std::array<std::uint8_t, 3>{3, 4, 25}));
    EXPECT_EQ(range.firstSessionNumber, 0x10);
    EXPECT_EQ(range.lastSessionNumber, 0x20);

    // The result is zero but only two field bytes follow, too few for this response. The parser
    // throws and does not return a half-filled result as a success.
    Bytes shortAnswer{0x50, 0x00, 0x01, 0x02};
    ByteStream shortStream(shortAnswer);
    shortStream.setReadPosition(0);
    BaseOperatorDocumentNumberResponse document;
    EXPECT_THROW(BaseOperatorDocumentNumberResponse::fillFields(shortStream, 0x50, document),
                 OutOfRangeException);
}

// Builds a successful FF09 answer with fieldBytes bytes after the head, all zero except a
// 12-character number at offset 5. The copy leaves out the string's terminator. fieldBytes must be
// at least 17 for the number to fit; the smallest used is 48.
Bytes fsResultsAnswer(std::size_t fieldBytes) {
    Bytes answer{0xFF, 0x09, 0x00};
    Bytes fields(fieldBytes, 0);
    const char inn[] = " 7700000000 ";
    std::copy(inn, inn + 12, fields.begin() + 5);
    answer.insert(answer.end(), fields.begin(), fields.end());
    return answer;
}

// The byte counts leave out the three head bytes. 48 selects the short form and anything longer
// the extended one, which needs 64. Too few bytes give -11 at 49 and 51 but -9 at 52 and 63, so
// the rows pin both ends of each range.
TEST(SharedResponses, FiscalResultsFormFollowsTheAnswerLength) {
    struct Case {
        std::size_t bytes;
        bool isFfd12;
        std::int32_t throws;  // 0: reads
    } cases[] = {{48, false, 0},  {64, true, 0},  {49, true, -11},
                 {51, true, -11}, {52, true, -9}, {63, true, -9}};
    for (const Case& c : cases) {
        Bytes answer = fsResultsAnswer(c.bytes);
        ByteStream stream(answer);
        stream.setReadPosition(0);
        FsFiscalResultsResponse response;
        if (c.throws != 0) {
            try {
                // Catching the common base type lets one table check both error codes.
                FsFiscalResultsResponse::fillFields(stream, 0xFF09, response);
                FAIL() << c.bytes;
            } catch (const Exception& e) {
                EXPECT_EQ(e.code(), c.throws) << c.bytes;
            }
            continue;
        }
        FsFiscalResultsResponse::fillFields(stream, 0xFF09, response);
        EXPECT_EQ(response.isFfd12, c.isFfd12);
        // The blanks around the number in the answer are trimmed, and the zero-filled field
        // checked next reads as an empty string.
        EXPECT_EQ(response.inn, "7700000000");
        EXPECT_EQ(response.rnm, "");
        // Both forms must use up the whole answer; a leftover byte would mean that the layout and
        // the length disagree.
        EXPECT_EQ(stream.available(), 0u);
    }
}

}  // namespace base_response_test
}  // namespace vestra

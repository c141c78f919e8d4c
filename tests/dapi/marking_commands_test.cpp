// The two marking commands the documents send: request bytes and answer reading.
#include "commands/marking_commands.hpp"

#include <gtest/gtest.h>

#include "dapi/doc_commands.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra::dapi {
namespace {

// Nothing is sent: the reply bytes go straight into parse_reply, and the parsed fields are
// returned by value, so they outlive the local command.
AssignMarkCommand::Fields readAssign(const char* reply) {
    doc_command<AssignMarkCommand> command(30, "", false);
    command.parse_reply(hexToBytes(reply));
    return command.answer();
}

TEST(MarkingCommands, AssignMarkRequest) {
    // Reads as FF 67, the password 30 in four little-endian bytes 1E 00 00 00, the length 03, then
    // the text 41 42 43. In the next request the true flag appends FF 00 00 00 after a zero
    // length.
    EXPECT_EQ(bytesToHex(request_bytes(AssignMarkCommand(30, "ABC", false))),
              "FF671E00000003414243");
    EXPECT_EQ(bytesToHex(request_bytes(AssignMarkCommand(30, "", true))), "FF671E00000000FF000000");
    // The length takes one byte, so 255 characters still fit and 256 must throw.
    EXPECT_NO_THROW(request_bytes(AssignMarkCommand(30, std::string(255, 'x'), false)));
    EXPECT_THROW(request_bytes(AssignMarkCommand(30, std::string(256, 'x'), false)),
                 OutOfRangeException);
}

TEST(MarkingCommands, AssignMarkAnswerBlocks) {
    struct Case {
        const char* reply;
        bool hasCheckResult;
        std::uint8_t serverFieldCount, serverError, serverStatus;
        const char* serverData;
    };
    // After FF 67 and the error byte, 00 01 is markingType 0x0100 in little-endian order and 02 is
    // markingTypeEx. The check block counts as present only once its fourth byte, the server field
    // count, is there. Server error 0 or 0x20 lets 07 through as the status, while error 5 leaves
    // it 0; the data 0A 0B is kept only with error 0.
    const Case cases[] = {
        {"FF 67 00 00 01 02", false, 0, 0, 0, ""},
        {"FF 67 00 00 01 02 00 00 05", false, 0, 0, 0, ""},
        {"FF 67 00 00 01 02 00 00 05 00", true, 0, 0, 0, ""},
        {"FF 67 00 00 01 02 01 00 05 02 20 07", true, 2, 0x20, 7, ""},
        {"FF 67 00 00 01 02 01 00 05 03 20 07 0A 0B", true, 3, 0x20, 7, ""},
        {"FF 67 00 00 01 02 01 00 05 03 00 07 0A 0B", true, 3, 0, 7, "0A0B"},
        {"FF 67 00 00 01 02 01 00 05 02 05 07", true, 2, 5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const AssignMarkCommand::Fields f = readAssign(c.reply);
        EXPECT_EQ(f.error, 0);
        EXPECT_EQ(f.markingType, 0x0100);
        EXPECT_EQ(f.markingTypeEx, 2);
        EXPECT_EQ(f.hasCheckResult, c.hasCheckResult);
        EXPECT_EQ(f.serverFieldCount, c.serverFieldCount);
        EXPECT_EQ(f.serverError, c.serverError);
        EXPECT_EQ(f.serverStatus, c.serverStatus);
        EXPECT_EQ(bytesToHex(f.serverData), c.serverData);
    }
}

TEST(MarkingCommands, NotificationExchangeStateAnswer) {
    doc_command<GetMarkingItemsNotificationsExchangeStateCommand> command(1);
    // Numbers are little-endian: 03 00 gives queueSize 3 and 04 03 02 01 gives 0x01020304. The
    // five date bytes stay in wire order.
    command.parse_reply(hexToBytes("FF 68 00 02 03 00 04 03 02 01 18 02 1D 0C 1E 63"));
    ASSERT_EQ(command.error_code(), 0);
    const auto& f = command.answer();
    EXPECT_EQ(f.state, 2);
    EXPECT_EQ(f.queueSize, 3);
    EXPECT_EQ(f.currentNumber, 0x01020304u);
    EXPECT_EQ(f.currentDateTime, (std::array<std::uint8_t, 5>{0x18, 0x02, 0x1D, 0x0C, 0x1E}));
    EXPECT_EQ(f.fillPercent, 0x63);
    EXPECT_EQ(bytesToHex(request_bytes(GetMarkingItemsNotificationsExchangeStateCommand(1))),
              "FF6801000000");
}

}  // namespace
}  // namespace vestra::dapi

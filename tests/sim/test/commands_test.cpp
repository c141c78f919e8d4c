// The simulated device's answers to the status and identification commands, field by field.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/test/wire.hpp"

namespace sim::test {
namespace commands_test {

// One request and its expected answer as bare command bytes, without frame or checksum; prepare
// adjusts the default state first.
struct CommandCase {
    const char* name;
    void (*prepare)(DeviceState&);
    Bytes request;
    Bytes answer;  // echoed code, result byte, fields
};

// For cases that need no special state: prepare is called for each case, so it may not be null.
void defaults(DeviceState&) {}

// Multi-byte fields travel low byte first. A password takes four bytes after the code: 1E 00 00 00
// is 30, and the status answers give back operator 30 (1E) as their first field. A refusal is the
// echoed code and the result byte alone. Service commands echo only FE, so FE EC cut short gives
// FE 7E, while a two-byte storage code is echoed whole, as in FF 7F 37.
const std::vector<CommandCase> kCases{
    {"ShortStatus",
     defaults,
     {0x10, 0x1E, 0, 0, 0},
     {0x10, 0x00, 0x1E, 0x00, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD8, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00}},
    {"ShortStatusOperatorCountAndTail",
     [](DeviceState& s) {
         // The count is split in this layout: the low byte 34 is at index 7 and the high byte 12
         // at index 12. The tail adds a 17th byte to an answer that has 16 by default.
         s.operationCount = 0x1234;
         s.shortStatusTail = 0x77;
     },
     {0x10, 0x05, 0, 0, 0},
     {0x10, 0x00, 0x05, 0x00, 0x00, 0x04, 0x00, 0x34, 0xFF, 0xD8, 0x00, 0x00, 0x12, 0x00, 0x00,
      0x00, 0x77}},
    {"LongStatus",
     defaults,
     {0x11, 0x1E, 0, 0, 0},
     {0x11, 0x00, 0x1E, 0x31, 0x35, 0xD2, 0x04, 0x0F, 0x03, 0x18, 0x01, 0x00, 0x00,
      0x00, 0x00, 0x04, 0x00, 0x00, 0x31, 0x35, 0xD2, 0x04, 0x0F, 0x03, 0x18, 0x01,
      0x02, 0x19, 0x0C, 0x1E, 0x2D, 0x00, 0x9A, 0x78, 0x56, 0x34, 0x00, 0x00, 0xD0,
      0x07, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x12, 0x00}},
    {"PrinterStatus",
     [](DeviceState& s) { s.printerStatus = 0x0807060504030201; },
     {0xD1, 0x1E, 0, 0, 0},
     {0xD1, 0x00, 0x1E, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x01}},
    {"DeviceModel",
     defaults,
     {0xFC},
     {0xFC, 0x00, 0x00, 0x00, 0x01, 0x02, 0x05, 0x00, 'S', 'I', 'M', '-', '0', '1', 0x00}},
    {"WideModel", defaults, {0xF7, 0x01}, {0xF7, 0x00, 0x00, 0x00, 0x80, 0x10, 0x30, 0x08,
                                           0x00, 0x00, 0x30, 0x20, 0x01, 0x0C, 0x0A, 0x10,
                                           0x14, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x01, 0x48, 0x40, 0xB0,
                                           0x04, 0x12, 0x13, 0x00, 0x11, 0x11}},
    {"WideModelShortTail",
     [](DeviceState& s) { s.wide.optionalCount = 2; },
     {0xF7, 0x01},
     {0xF7, 0x00, 0x00, 0x00, 0x80, 0x10, 0x30, 0x08, 0x00, 0x00, 0x30, 0x20,
      0x01, 0x0C, 0x0A, 0x10, 0x14, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x01, 0x48, 0x40, 0xB0, 0x04, 0x12, 0x13}},
    {"WideModelWithoutArgument", defaults, {0xF7}, {0xF7, 0x7E}},
    {"ErrorDescription",
     [](DeviceState& s) { s.errorTexts[0x37] = "NS"; },
     {0x6B, 0x37},
     {0x6B, 0x00, 'N', 'S', 0x00}},
    {"ErrorDescriptionUnknownCode", defaults, {0x6B, 0x99}, {0x6B, 0x33}},
    {"BootloaderVersion", defaults, {0xFE, 0xEC, 0, 0, 0, 0}, {0xFE, 0x00, 0x03, 0x02, 0x01, 0x00}},
    {"BootloaderVersionShortRequest", defaults, {0xFE, 0xEC, 0}, {0xFE, 0x7E}},
    {"Ping", defaults, {0xFE, 0xF2, 'h', 0x00}, {0xFE, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00}},
    {"PingUnterminatedHost", defaults, {0xFE, 0xF2, 'h'}, {0xFE, 0x33}},
    {"NonResettableAmounts",
     [](DeviceState& s) {
         // Each amount takes eight bytes, so 0x0102 becomes 02 01 and six zeros. The last value
         // has its top byte set to show that the full width is sent.
         s.nonResettableAmounts = {1, 0x0102, 3, 0x0A00000000000004};
     },
     {0xFE, 0xF4, 0, 0, 0, 0},
     {0xFE, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0, 0, 0, 0, 0,
      0,    3,    0, 0, 0, 0, 0, 0, 0, 4, 0,    0,    0, 0, 0, 0, 0x0A}},
    {"FontParameters",
     defaults,
     {0x26, 0x1E, 0, 0, 0, 0x02},
     {0x26, 0x00, 0x40, 0x02, 0x08, 0x10, 0x02}},
    {"FontParametersNoSuchFont", defaults, {0x26, 0x1E, 0, 0, 0, 0x03}, {0x26, 0x33}},
    {"FiscalizationParameters",
     [](DeviceState& s) {
         // Nearly every byte differs, so a swapped or cut field shows up. The numbers take 4, 5, 6
         // and 2 bytes: 0x0A09080706 goes out as 06 07 08 09 0A. The date 19, 4, 25 ends the
         // answer as 13 04 19. Number 1 in the request picks this first record; with an empty list
         // the same request gets 33.
         s.fiscalizations.push_back(
             {0x04030201, 0x0A09080706, 0x100F0E0D0C0B, 0x1211, {19, 4, 25}});
     },
     {0x69, 0x1E, 0, 0, 0, 0x01},
     {0x69, 0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0A,
      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x04, 0x19}},
    {"FiscalizationParametersNoRecord", defaults, {0x69, 0x1E, 0, 0, 0, 0x01}, {0x69, 0x33}},
    {"PlainTransferOn", defaults, {0xFE, 0x05, 0, 0, 0, 0}, {0xFE, 0x00}},
    {"WrongPassword", defaults, {0x10, 0x63, 0, 0, 0}, {0x10, 0x4F}},
    {"PasswordCutShort", defaults, {0x10, 0x1E, 0}, {0x10, 0x7E}},
    {"UnknownCommand", defaults, {0x99, 0xAA}, {0x99, 0x37}},
    // Beyond the fiscal storage codes the device knows.
    {"UnknownStorageCommand", defaults, {0xFF, 0x7F}, {0xFF, 0x7F, 0x37}},
    {"LoneStoragePrefix", defaults, {0xFF}, {0xFF, 0x7E}},
    {"LoneServicePrefix", defaults, {0xFE}, {0xFE, 0x7E}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandAnswer : public testing::TestWithParam<CommandCase> {};

// Each case gets a new device, so state set by one prepare cannot reach another case.
TEST_P(CommandAnswer, MatchesTheLayout) {
    const CommandCase& c = GetParam();
    DeviceSimulator device;
    device.updateState(c.prepare);
    // Compared as hex text, so that a mismatch prints both byte strings readably.
    EXPECT_EQ(hex(device.execute(Protocol::V1, c.request, {}).answer), hex(c.answer));
}

// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Status, CommandAnswer, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandState, LastErrorIsDescribedWithoutArgument) {
    DeviceSimulator device;
    device.updateState([](DeviceState& s) { s.errorTexts[0x4F] = "PW"; });
    // 0x63 is no known password, so this refusal becomes the last error, 4F.
    EXPECT_EQ(hex(device.execute(Protocol::V1, Bytes{0x10, 0x63, 0, 0, 0}, {}).answer), "10 4F");
    // Neither a good command nor the description itself replaces the last error.
    EXPECT_EQ(device.execute(Protocol::V1, Bytes{0xFC}, {}).answer[1], 0);
    // This fails with 33, which must not overwrite the 4F that the next request asks about.
    EXPECT_EQ(hex(device.execute(Protocol::V1, Bytes{0x6B, 0x99}, {}).answer), "6B 33");
    // Without an argument the text of the last error is returned: 50 57 00 is "PW" and its
    // terminator.
    EXPECT_EQ(hex(device.execute(Protocol::V1, Bytes{0x6B}, {}).answer), "6B 00 50 57 00");
}

TEST(CommandState, PasswordsGiveTheirOperatorNumbers) {
    DeviceSimulator device;
    // The assignment replaces the whole table, which is why the default password 30 is refused
    // below. 0x12345678 is sent as 78 56 34 12.
    device.updateState([](DeviceState& s) { s.passwords = {{0x12345678, 7}}; });
    EXPECT_EQ(device.execute(Protocol::V1, Bytes{0x10, 0x78, 0x56, 0x34, 0x12}, {}).answer[2], 7);
    EXPECT_EQ(hex(device.execute(Protocol::V1, Bytes{0x10, 0x1E, 0, 0, 0}, {}).answer), "10 4F");
}

TEST(CommandState, OverridesReplaceAnswersUntilCleared) {
    DeviceSimulator device;
    // An Answer still gets the echoed code and the result in front, giving 11 00 01 02. The raw
    // override below replaces the entire answer, so FC 00 comes back even though the request began
    // with FE.
    device.overrideAnswer(0x11, Answer{0, {0x01, 0x02}});
    device.overrideRawAnswer(serviceKey(0xEC), {0xFC, 0x00});
    EXPECT_EQ(hex(device.execute(Protocol::V2, Bytes{0x11, 0x1E, 0, 0, 0}, {}).answer),
              "11 00 01 02");
    EXPECT_EQ(hex(device.execute(Protocol::V2, Bytes{0xFE, 0xEC, 0, 0, 0, 0}, {}).answer), "FC 00");
    device.clearOverrides();
    // 52 bytes is the length of the built-in long status, as in the LongStatus case.
    EXPECT_EQ(device.execute(Protocol::V2, Bytes{0x11, 0x1E, 0, 0, 0}, {}).answer.size(), 52u);
}

TEST(CommandState, AddedCommandsAreAnswered) {
    DeviceSimulator device;
    // The handler writes only its field. The password has been turned into operator 30 before it
    // runs, and the code and result are put in front of its 1E.
    device.setCommand(0x13, {true, 0, [](const CommandRequest& r, DeviceState&) {
                                 return AnswerWriter().u8(r.operatorNumber).ok();
                             }});
    EXPECT_EQ(hex(device.execute(Protocol::V1, Bytes{0x13, 0x1E, 0, 0, 0}, {}).answer), "13 00 1E");
}

TEST(Recording, KeepsCodePasswordAndData) {
    DeviceSimulator device;
    const std::vector<Bytes> sent{
        {0x10, 0x1E, 0x00, 0x00, 0x00},
        {0xFE, 0xEC, 0, 0, 0, 0},
        {0x26, 0x1E, 0, 0, 0, 0x01},
        {0x99, 0xAA},
        {0xFF, 0x45, 0x01},
    };
    // Answers are ignored: requests the device refuses, such as the unknown 99, must be recorded
    // too.
    for (const Bytes& b : sent) device.execute(Protocol::V2, b, {});
    const auto r = device.requests();
    // Must stop the test on a mismatch, because the lines below index r.
    ASSERT_EQ(r.size(), sent.size());
    EXPECT_EQ(r[0].code, 0x10);
    EXPECT_EQ(r[0].password, 30u);
    EXPECT_TRUE(r[0].data.empty());
    EXPECT_EQ(r[1].code, 0xFE);
    EXPECT_EQ(r[1].subcode, 0xEC);
    // The four zeros after FE EC look like a password but count as data for this command.
    EXPECT_FALSE(r[1].password);
    EXPECT_EQ(hex(r[1].data), "00 00 00 00");
    EXPECT_EQ(hex(r[2].data), "01");
    EXPECT_EQ(r[3].code, 0x99);
    EXPECT_FALSE(r[3].password);
    EXPECT_EQ(hex(r[3].data), "AA");
    // Both bytes of a storage command form the code, so only 01 is left as data.
    EXPECT_EQ(r[4].code, 0xFF45);
    EXPECT_EQ(hex(r[4].data), "01");
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(r[i].protocol, Protocol::V2);
        EXPECT_EQ(hex(r[i].raw), hex(sent[i]));
    }
    device.clearRequests();
    EXPECT_TRUE(device.requests().empty());
}

}  // namespace commands_test
}  // namespace sim::test

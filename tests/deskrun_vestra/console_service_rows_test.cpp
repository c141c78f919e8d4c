// The service, raw, payment and marking rows of the console against the simulator: what each
// prints, and exactly which commands reach the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/message_catalogue.hpp"
#include "tests/deskrun_vestra/simulated_console.hpp"

namespace deskrun_test {
namespace console_service_rows_test {

using Keys = std::vector<std::uint16_t>;

// Codes of the requests the device received, service commands as 0xFE00 + sub-code.
Keys requestKeys(const sim::DeviceSimulator& device) {
    // Service commands share one code and differ in their sub-code, so both are folded into one
    // key: sub-code 0xF3 becomes 0xFEF3. The order of arrival is kept, which lets the tests
    // compare whole sequences.
    Keys keys;
    for (const auto& r : device.requests()) {
        keys.push_back(r.subcode ? sim::serviceKey(*r.subcode) : r.code);
    }
    return keys;
}

// Each test gets its own simulated device, reached by the console over the protocol version of the
// test parameter.
class ConsoleServiceRows : public testing::TestWithParam<sim::Protocol> {
  protected:
    SimulatedConsole console{GetParam()};
};

TEST_P(ConsoleServiceRows, RowsThatPrint) {
    // The expected texts below follow from these values. Command flags 0x09 have bits 0 and 3 set,
    // the first and fourth entries of the printed list, so B1 and B5 are true. The two accepted
    // codes give both counts of 2, and only the first token is printed.
    console.device.updateState([](sim::DeviceState& s) {
        s.pingTimeMs = 27;
        s.payment.tokens = {"TK-7", "unused"};
        s.marking.checkState = 2;
        s.marking.notificationState = 1;
        s.marking.commandFlags = 0x09;
        s.marking.storageLevel = 1;
        s.marking.acceptedCodes = {{1}, {2}};
        s.marking.fillPercent = 12;
        s.marking.notifications.push_back(
            sim::MarkingNotification{77, {25, 2, 1, 12, 30}, {1, 2, 3}, 0});
        s.printBufferLineLength = 5;
        // The second line holds "Тест" in Windows-1251, one byte a letter, and the console must
        // print it as UTF-8.
        s.printBuffer = {{'*', "abcd"}, {'-', "\xD2\xE5\xF1\xF2"}};
    });
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    // The number after read-print-buffer is the first line to print, counted from 0, so 1 leaves
    // out the line "*abcd". In "f c 1" the spaces between digits do not matter and the odd last
    // digit changes nothing in the answer.
    const Case cases[] = {
        {{"ping", "ya.example"}, "ping from ya.example time=27ms\n"},
        {{"gen-kivo-token"}, "TK-7\n"},
        {{"read-print-buffer", "0"}, "*abcd\n-Тест\n"},
        {{"read-print-buffer", "1"}, "-Тест\n"},
        {{"hex-cmd", "FC"}, "00 00 01 02 05 00 53 49 4D 2D 30 31 00\n"},
        {{"hex-cmd", "f c 1"}, "00 00 01 02 05 00 53 49 4D 2D 30 31 00\n"},
        {{"mc-check-status"},
         "Command\tMarking state\n"
         "Marking allowed commands flags\t9\n"
         " B1\ttrue\n"
         " B2\tfalse\n"
         " B3\tfalse\n"
         " B5\ttrue\n"
         " B6\tfalse\n"
         " B7 additional code 1\tfalse\n"
         " B7 additional code 2\tfalse\n"
         " B7 additional code 3\tfalse\n"
         "Marking codes in notification count\t2\n"
         "Notification creation state\t1: Creation started\n"
         "Notification storage capacity\t1. 50 - 80 %\n"
         "Saved check resuts count\t2\n"
         "State of checking\t2. Code passed with B1 command\n"},
        {{"mc-exchange-status"},
         "Command\tMarking notifications exchange state\n"
         "Current notification datetime\t01.02.2025 12:30\n"
         "Current notification number\t77\n"
         "Notification storage fill percent\t12\n"
         "Queue size\t1\n"
         "State\t0. No exchange\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
        const auto r = console.run(c.words);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_P(ConsoleServiceRows, RowsThatOnlyAct) {
    struct Case {
        std::vector<std::string> words;
        Keys sent;
    };
    // Lists the full sequence each row may send, so an extra request fails the test. Setting the
    // clock takes three commands, the others one.
    const Case cases[] = {
        {{"reboot"}, {0xFEF3}},
        {{"reboot-dfu"}, {0xFEED}},
        {{"tech-reset"}, {0x16}},
        {{"dump-abort"}, {0x03}},
        {{"program-serial", "0012345"}, {0xFEF5}},
        {{"setcurrentdatetime"}, {0x21, 0x22, 0x23}},
        {{"online-payment", "3.2.1.150000", "TX-42"}, {0xFF50}},
        {{"online-payment-property", "4"}, {0xFF52}},
    };
    // The property row asks for number 4, which has to exist on the device for the row to succeed.
    console.device.updateState([](sim::DeviceState& s) { s.payment.properties[4] = "x"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        // Requests are cleared for each row, but the device's state builds up over the loop and is
        // checked once after it.
        console.device.clearRequests();
        const auto r = console.run(c.words);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(requestKeys(console.device), c.sent);
    }
    const auto s = console.device.state();
    EXPECT_EQ(s.rebootCount, 1u);
    EXPECT_TRUE(s.dfuMode);
    EXPECT_EQ(s.techResetCount, 1u);
    // The seven digits given are padded with zeros on the left to sixteen.
    EXPECT_EQ(s.factorySerial, "0000000000012345");
    // The dotted argument 3.2.1.150000 is agent, transaction type, input type and sum, in this
    // order.
    EXPECT_EQ(s.payment.agent, 3);
    EXPECT_EQ(s.payment.transactionType, 2);
    EXPECT_EQ(s.payment.inputType, 1);
    EXPECT_EQ(s.payment.sum, 150000u);
    EXPECT_EQ(s.payment.id, "TX-42");

    // Reads back the payment started in the loop above, so it depends on that row having run. Type
    // 2 is printed as the word "return".
    const auto state = console.run({"online-payment-state"});
    EXPECT_EQ(state.exitStatus, 0);
    EXPECT_EQ(state.out,
              "Command\tFF51\nagent\t3\nid\tTX-42\nstate\t1\nsumm\t150000\n"
              "transaction type\treturn\n");
}

// Arguments the console refuses itself: nothing reaches the device, not even the question for
// the error text: the device's last error belongs to an earlier command.
TEST_P(ConsoleServiceRows, RefusedArgumentsSendNothing) {
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string errStart;
    };
    // This code comes from the console itself, so the driver's own text is expected. 51 equals
    // 0x33, which a device can answer too; it is the empty request list that proves who refused.
    const std::string bad_argument = vestra::errorText(51, 0) + std::string{"\n"};
    // The limits lie just past the edge where there is one: 256 no longer fits a byte, and a dump
    // type must be two characters starting with a hex digit. An exit status keeps eight bits, so a
    // code of -9 shows up as 247 and -1 as 255.
    const Case cases[] = {
        {{"read-print-buffer", "512"}, 51, bad_argument},
        {{"read-print-buffer", "x"}, 1, "invalid stoul argument\n"},
        {{"hex-cmd", "zz"}, 51, bad_argument},
        {{"hex-cmd", "A"}, 51, bad_argument},
        {{"program-serial", "12A45"}, 51, bad_argument},
        {{"kkt-reg-begin", "256"}, 51, bad_argument},
        {{"dump", "0"}, 1, "invalid dump_type. please pass hex notation number eq: 0A\n"},
        {{"dump", "0A0"}, 1, "invalid dump_type. please pass hex notation number eq: 0A\n"},
        {{"dump", "G0"}, 1, "invalid dump_type. please pass hex notation number eq: 0A\n"},
        {{"online-payment", "1.2.3", "id"}, 1, "invalid stoul argument\n"},
        {{"online-payment", "1.2.x.4", "id"}, 1, "invalid stoul argument\n"},
        {{"online-payment", "256.2.3.4", "id"}, 247, "agent id above 255: 256\n"},
        {{"online-payment-property", "300"}, 247, "property id above 255: 300\n"},
        {{"speedup-serial"}, 255, "only valid with serial io\n"},
    };
    // Plants an old error on the device. If the console asked for it by mistake, the text of 0x4F
    // would appear in place of the expected one.
    console.device.updateState([](sim::DeviceState& s) {
        s.lastErrorFollowsEveryAnswer = true;
        s.lastError = 0x4F;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        console.device.clearRequests();
        const auto r = console.run(c.words);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.out, "");
        // Only the start is compared, so the console may add more text after the reason.
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
        EXPECT_EQ(requestKeys(console.device), Keys{}) << r.err;
    }
}

// The first byte is the command code and the rest its data, with nothing added: AB is the code, CD
// EF the data.
TEST_P(ConsoleServiceRows, RawCommandGoesOutUnchanged) {
    const auto r = console.run({"hex-cmd", "AB CD EF"});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.exitStatus, 0);
    const auto requests = console.device.requests();
    // The command, then the entry's question for the error text.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].code, 0x6B);
    EXPECT_EQ(requests[0].code, 0xAB);
    EXPECT_EQ(requests[0].data, (std::vector<std::uint8_t>{0xCD, 0xEF}));
}

TEST_P(ConsoleServiceRows, DumpWritesTheBlocksAndEndsTheOutput) {
    // The blocks hold a zero byte, both line-end characters and bytes above 0x7F, so any text
    // handling on the way out would change them.
    const std::vector<std::uint8_t> first{0x00, 0x01, '\n', 0xFF};
    const std::vector<std::uint8_t> second{'\r', 0x80, 0x7F};
    console.device.updateState([&](sim::DeviceState& s) {
        s.dumpBlocks[0x0A] = {first, second};
        s.dumpBlocks[0x00] = {{'z'}};
    });
    auto r = console.run({"dump", "0A"});
    EXPECT_EQ(r.exitStatus, 0);
    // The length 7, four bytes plus three, must be given: the data starts with a zero byte, and
    // without a length the string would be empty.
    EXPECT_EQ(r.out, std::string("\x00\x01\n\xFF\r\x80\x7F", 7));
    // Progress goes to standard error, each step starting with a carriage return to overwrite the
    // last, so standard output holds the dump and nothing else.
    EXPECT_EQ(r.err, "\r| reading block 1 of 2\r/ reading block 2 of 2\n");
    // 0x01 starts the output, one 0x02 fetches each of the two blocks and 0x03 ends it.
    EXPECT_EQ(requestKeys(console.device), (Keys{0x01, 0x02, 0x02, 0x03}));
    // The dump type is the last byte of the starting request; "0A" is read as hex.
    EXPECT_EQ(console.device.requests()[0].data.back(), 0x0A);

    // A second character that is not a digit is ignored: type 0.
    console.device.clearRequests();
    r = console.run({"dump", "0G"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "z");
    EXPECT_EQ(console.device.requests()[0].data.back(), 0x00);

    // A refused block: nothing more is written, and the device leaves data output. The command
    // that ends the output cleared the device's last error, so the text is the block's code's.
    console.device.clearRequests();
    console.device.updateState([](sim::DeviceState& s) { s.lastErrorFollowsEveryAnswer = true; });
    // Refuses the first block already. The output must still be ended with 0x03 before the error
    // text is asked for with 0x6B.
    console.device.overrideAnswer(0x02, sim::Answer{0x33, {}});
    r = console.run({"dump", "0a"});
    EXPECT_EQ(r.exitStatus, 0x33);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(requestKeys(console.device), (Keys{0x01, 0x02, 0x03, 0x6B}));
    // The question carries the refused code as its data, so the device describes 0x33 whatever its
    // last error is by now.
    EXPECT_EQ(console.device.requests().back().data, (std::vector<std::uint8_t>{0x33}));
    EXPECT_TRUE(r.err.ends_with("\nInvalid command parameters\n")) << r.err;
    // An empty value here means the device is no longer in data output and can take other
    // commands.
    EXPECT_FALSE(console.device.state().dumpDevice.has_value());
}

// state-reset reads the long status, then takes the one step its mode needs.
TEST_P(ConsoleServiceRows, StateResetStepByMode) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        bool documentData;
        Keys sent;
    };
    // A closed or open day needs no step, so only the status request 0x11 is sent. Mode 0x18 must
    // be treated like 8, since the mode is in the low four bits. In mode 1 the console reads with
    // 0xFF3B first, and ends the output with 0x03 only if there was nothing to read.
    const Case cases[] = {
        {"day closed", 4, false, {0x11}},
        {"day open", 2, false, {0x11}},
        {"data output, nothing to read", 1, false, {0x11, 0xFF3B, 0x03}},
        {"data output, document left", 1, true, {0x11, 0xFF3B, 0xFF3B, 0xFF3B}},
        {"date confirmation", 6, false, {0x11, 0x23}},
        {"open document", 8, false, {0x11, 0x88}},
        {"open document, status bits above", 0x18, false, {0x11, 0x88}},
        {"test run", 10, false, {0x11, 0x2B}},
    };
    // The date the device waits for is the one of this moment.
    console.device.overrideAnswer(0x23, sim::Answer{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.device.updateState([&](sim::DeviceState& s) {
            s.mode = c.mode;
            // The device reports an open receipt as its mode 8.
            s.receiptOpen = (c.mode & 0x0F) == 8;
            s.fs.tlvReading = c.documentData;
            // Six waiting bytes in portions of 4 take two reads, 4 bytes and then 2, and a third
            // read finds the end. This is why the case with a document left expects 0xFF3B three
            // times.
            s.fs.tlvPortion = 4;
            s.fs.tlvPending =
                c.documentData ? std::vector<std::uint8_t>(6, 1) : std::vector<std::uint8_t>{};
        });
        console.device.clearRequests();
        const auto r = console.run({"state-reset"});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(requestKeys(console.device), c.sent);
    }
    // A refused step leaves with its code.
    console.device.updateState([](sim::DeviceState& s) {
        s.mode = 8;
        s.receiptOpen = false;
    });
    const auto r = console.run({"state-reset"});
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
}

// A device that refuses: nothing on standard output, its code as the exit status.
TEST_P(ConsoleServiceRows, RefusalsPrintNothing) {
    // The second value is the key of the command to refuse, service commands being given through
    // serviceKey() as in requestKeys().
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"mc-check-status", 0xFF70},      {"mc-exchange-status", 0xFF68},
        {"online-payment-state", 0xFF51}, {"gen-kivo-token", 0xFF53},
        {"ping", sim::serviceKey(0xF2)},  {"read-print-buffer", sim::serviceKey(0x02)},
    };
    for (const auto& [row, key] : rows) {
        SCOPED_TRACE(row);
        console.device.overrideAnswer(key, sim::Answer{0x33, {}});
        const std::string word = row;
        // Two of the rows need an argument. It is supplied so that the refusal comes from the
        // device and not from the argument check.
        const auto r =
            console.run(word == "ping"                ? std::vector<std::string>{row, "h"}
                        : word == "read-print-buffer" ? std::vector<std::string>{row, "0"}
                                                      : std::vector<std::string>{row});
        EXPECT_EQ(r.exitStatus, 0x33);
        EXPECT_EQ(r.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Tcp, ConsoleServiceRows,
                         testing::Values(sim::Protocol::V1, sim::Protocol::V2),
                         [](const auto& info) {
                             // Names the runs V1 and V2, so a failing test shows its protocol
                             // instead of a number.
                             return info.param == sim::Protocol::V1 ? "V1" : "V2";
                         });

// The serial speed-up over a pseudo-terminal: the device and the line both end at 115200.
TEST(ConsoleSerialSpeed, SpeedsUpDeviceAndLine) {
    sim::DeviceSimulator device;
    // The device starts at speed number 1, which goes with the 4800 baud of the first run. Number
    // 6, expected at the end, goes with 115200.
    device.updateState([](sim::DeviceState& s) { s.exchangeOptions[0] = {1, 150}; });
    sim::PtyFrontEnd pty(device, sim::Protocol::V1);
    // Makes the simulated device depend on the line's real speed; without it the last two runs
    // could not tell one speed from the other.
    pty.checkLineSpeed(true);
    // Each call starts a new console process that opens the line at the given rate, so the later
    // runs prove that the new speed is kept by the device and not just by the first process.
    auto run = [&](const std::string& row, const std::string& rate) {
        return runProcess(deskrunPath(), {row, "-a", pty.uri("baudrate=" + rate + "&timeout=2000")},
                          consoleOptions());
    };
    const auto r = run("speedup-serial", "4800");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(device.state().exchangeOptions.at(0),
              (std::pair<std::uint8_t, std::uint8_t>{6, 100}));
    // The device now hears the line at 115200 only.
    EXPECT_EQ(run("short-status", "115200").exitStatus, 0);
    // The old speed must fail now, which shows the device really changed over and does not answer
    // at both.
    EXPECT_NE(run("short-status", "4800").exitStatus, 0);
}

// Run through the HTTP console API's path before any device object exists: refused, no crash.
TEST(ServiceRowsInProcess, RowsOfTheDeviceObjectWithoutOne) {
    // The device object is shared within the process, so one left by an earlier test is dropped
    // first.
    deskrun::console_device.reset();
    // These rows work on the device object itself, so each must check for it before use, return
    // -12 and say so on standard error. Capturing is started and read once for each row, which
    // keeps their messages apart.
    for (const char* row : {"speedup-serial", "setcurrentdatetime", "dump-abort"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(deskrun::run_console_command(row, "", "", nullptr), -12) << row;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no device object\n") << row;
    }
}

}  // namespace console_service_rows_test
}  // namespace deskrun_test

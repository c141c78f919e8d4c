// Service commands: the requests each facade method sends, the typed answers read from the
// simulator over TCP in V1 and V2, the commands that refuse their own arguments, the exchange
// timeout code and the answer readers' edge cases.
#include "commands/service_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace service_commands_test {

using namespace test::family;

// A password command's request with the facade's default password 1.
Bytes request(std::uint8_t code, const Bytes& after = {}) {
    // The 1, 0, 0, 0 is password 1 as four bytes, low byte first, and the command's own fields
    // follow it. So request(0x15, {2}) gives 15 01 00 00 00 02.
    return concat({code, 1, 0, 0, 0}, after);
}

// These commands carry no password: four zero bytes stand after the sub-code unless the caller
// passes fields. Passed fields replace the zeros instead of following them, so service(0x02, {4,
// 3, 2, 1}) is FE 02 04 03 02 01.
Bytes service(std::uint8_t subCode, const Bytes& after = {0, 0, 0, 0}) {
    return concat({0xFE, subCode}, after);
}

// ---- Pure parts -----------------------------------------------------------------------------

TEST(ExchangeTimeoutCode, StepsOfTheTimeoutRule) {
    struct Case {
        std::uint64_t ms;
        std::uint8_t code;
    };
    // The pairs sit on both sides of each change of step. Up to 150 the code is the milliseconds;
    // from there to 14999 it is 149 + ms / 150, so 299 gives 150, 300 gives 151 and 14999 gives
    // 248. From 15000 it is 248 + ms / 15000, so 30000 gives 250, and it stops at 255 from 105000
    // on, which keeps the largest 64-bit value from wrapping round.
    const Case cases[] = {{0, 0},           {100, 100},   {150, 150},    {151, 150},
                          {299, 150},       {300, 151},   {14999, 248},  {15000, 249},
                          {29999, 249},     {30000, 250}, {104999, 254}, {105000, 255},
                          {UINT64_MAX, 255}};
    for (const Case& c : cases) EXPECT_EQ(exchangeTimeoutCode(c.ms), c.code) << c.ms;
}

TEST(PrintBufferReader, CutsRecordsOfTheLineLengthAndIgnoresTheRest) {
    // Line length 5: records of a marker and 4 text bytes; 12 bytes give two and 2 left over.
    const auto r = readAnswer<ReadPrintBufferFields>(
        {0xFE, 0x00, 5, 0x01, 'a', 'b', 0, 0, 0x02, 'w', 'x', 'y', 'z', 0x09, 0x09}, 0xFE);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.lineLength, 5);
    // Fatal on a wrong count, because the lines below index both records.
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].marker, 1);
    // The record holds 'a', 'b', 0, 0: the zero bytes that fill up a short text are not part of
    // it.
    EXPECT_EQ(r.lines[0].text, "ab");
    EXPECT_EQ(r.lines[1].marker, 2);
    // A text that fills its record has no zero byte to end it, so the reader must stop at the
    // record's length.
    EXPECT_EQ(r.lines[1].text, "wxyz");
    // Length 0 cuts no record; length 1 gives records of a marker and an empty text.
    EXPECT_TRUE(readAnswer<ReadPrintBufferFields>({0xFE, 0x00, 0, 1, 2}, 0xFE).lines.empty());
    // The two bytes 7 and 8 are each a whole record here, a marker with no text after it.
    EXPECT_EQ(readAnswer<ReadPrintBufferFields>({0xFE, 0x00, 1, 7, 8}, 0xFE).lines.size(), 2u);
}

TEST(DumpNextDataReader, DataIsEverythingAfterTheBlockNumber) {
    // After the code and the error come the device code and a two-byte block number, low byte
    // first. An answer that ends there is complete and means a block without data, not a short
    // answer.
    const auto empty = readAnswer<DumpNextDataCommandFields>({0x02, 0x00, 3, 0x01, 0x00}, 0x02);
    EXPECT_EQ(empty.deviceCode, 3);
    EXPECT_EQ(empty.blockNumber, 1);
    EXPECT_TRUE(empty.data.empty());
    const auto full =
        readAnswer<DumpNextDataCommandFields>({0x02, 0x00, 3, 0x02, 0x01, 7, 8, 9}, 0x02);
    // Bytes 02 01 read low byte first are 0x0102; the other order would give 0x0201.
    EXPECT_EQ(full.blockNumber, 0x0102);
    EXPECT_EQ(full.data, (Bytes{7, 8, 9}));
}

// ---- Against the simulator -----------------------------------------------------------------

sim::DeviceState serviceState() {
    sim::DeviceState s;
    // The length counts the marker, so a line has room for 8 text bytes and "second" fits with two
    // to spare.
    s.printBufferLineLength = 9;
    s.printBuffer = {{1, "first"}, {2, "second"}, {0x80, "\xCF\xF0"}};
    s.dumpBlocks[3] = {{1, 2, 3}, {4, 5}};
    s.dumpDevice = 3;  // a dump in progress, for the single next-block request
    s.exchangeOptions[2] = {4, 200};
    // 300 is 0x012C and its low byte is 0x2C. Both registers exist with different values, so a
    // request cut to one byte by mistake reads 12345 instead of failing unnoticed. The six bytes
    // of register 300 all differ, which shows a lost or swapped byte.
    s.cashRegisters = {{0x2C, 12345}, {300, 0x0000'BBAA'9988'7766ULL}, {4096, 42}};
    s.operationRegisters = {{0xFF, 0x1234}};
    return s;
}

using ServiceEndToEnd = OnDevice<serviceState>;

TEST_P(ServiceEndToEnd, PrintBufferFromTheFirstLineAskedFor) {
    const auto all = printer.readPrintBuffer(0);
    ASSERT_EQ(all.error, 0);
    EXPECT_EQ(all.code, 0xFE);
    EXPECT_EQ(all.lineLength, 9);
    ASSERT_EQ(all.lines.size(), 3u);
    EXPECT_EQ(all.lines[1].marker, 2);
    EXPECT_EQ(all.lines[1].text, "second");
    EXPECT_EQ(all.lines[2].marker, 0x80);
    EXPECT_EQ(all.lines[2].text, "\xCF\xF0");  // kept in the device code page
    // The argument counts lines from 0, so 2 skips "first" and "second" and leaves the third line
    // alone.
    const auto tail = printer.readPrintBuffer(2);
    ASSERT_EQ(tail.lines.size(), 1u);
    EXPECT_EQ(tail.lines[0].marker, 0x80);
}

// The order of calls matters: dumpRequest chooses the device and reports how many blocks it has,
// then every dumpNextData takes the following block. The block number is not sent; the device
// keeps the position.
TEST_P(ServiceEndToEnd, DumpBlockByBlockUntilTheDeviceHasNoMore) {
    const auto dump = printer.dumpRequest(3);
    ASSERT_EQ(dump.error, 0);
    EXPECT_EQ(dump.blockCount, 2);
    const auto first = printer.dumpNextData();
    ASSERT_EQ(first.error, 0);
    EXPECT_EQ(first.deviceCode, 3);
    EXPECT_EQ(first.blockNumber, 0);
    EXPECT_EQ(first.data, (Bytes{1, 2, 3}));
    const auto second = printer.dumpNextData();
    EXPECT_EQ(second.blockNumber, 1);
    EXPECT_EQ(second.data, (Bytes{4, 5}));
    // With two blocks stored the third request runs past the end. The caller learns this from the
    // error, and the data must stay empty rather than repeat the last block.
    const auto none = printer.dumpNextData();
    EXPECT_EQ(none.error, 0x33);
    EXPECT_TRUE(none.data.empty());
    EXPECT_EQ(printer.interruptDataStream().error, 0);
    EXPECT_FALSE(bench.device.state().dumpDevice.has_value());
}

TEST_P(ServiceEndToEnd, ExchangeOptionsRoundTrip) {
    const auto before = printer.getExchangeOptions(2);
    ASSERT_EQ(before.error, 0);
    EXPECT_EQ(before.operatorNumber, 1);
    EXPECT_EQ(before.baudRate, 4);
    EXPECT_EQ(before.timeoutCode, 200);
    // The setter takes milliseconds while the getter returns the device's code, so the two values
    // are not meant to be equal.
    ASSERT_EQ(printer.setExchangeOptions(2, 6, 15000).error, 0);
    const auto after = printer.getExchangeOptions(2);
    EXPECT_EQ(after.baudRate, 6);
    EXPECT_EQ(after.timeoutCode, 249);  // 15000 ms on the device's scale
}

TEST_P(ServiceEndToEnd, Registers) {
    // The argument's type selects the overload: std::uint16_t sends a two-byte register number,
    // std::uint8_t a single byte. Without the cast the literal would leave that choice to overload
    // resolution.
    const auto wide = printer.cashRegisterRequest(std::uint16_t{300});
    ASSERT_EQ(wide.error, 0);
    EXPECT_EQ(wide.operatorNumber, 1);
    EXPECT_EQ(wide.value, 0xBBAA'9988'7766ULL);
    // The one-byte form keeps the low 8 bits: 300 asks for register 0x2C.
    EXPECT_EQ(printer.cashRegisterRequest(static_cast<std::uint8_t>(300)).value, 12345u);
    // 4096 is 0x1000, whose low byte is 0, so this register can be reached with the two-byte form
    // alone.
    EXPECT_EQ(printer.cashRegisterRequest(std::uint16_t{4096}).value, 42u);
    const auto counter = printer.operationRegisterRequest(0xFF);
    ASSERT_EQ(counter.error, 0);
    EXPECT_EQ(counter.value, 0x1234);
}

TEST_P(ServiceEndToEnd, DeviceControl) {
    EXPECT_EQ(printer.startBlockingMode().error, 0);
    EXPECT_TRUE(bench.device.state().blockingMode);
    EXPECT_EQ(printer.stopBlockingMode().error, 0);
    EXPECT_FALSE(bench.device.state().blockingMode);
    EXPECT_EQ(printer.reboot().error, 0);
    EXPECT_EQ(printer.rebootToDfuMode().error, 0);
    EXPECT_EQ(printer.techReset().error, 0);
    // One snapshot taken after the three calls. The DFU reboot sets its own flag and is not
    // counted as a plain reboot, so the count is 1 and not 2.
    const auto state = bench.device.state();
    EXPECT_EQ(state.rebootCount, 1u);
    EXPECT_TRUE(state.dfuMode);
    EXPECT_EQ(state.techResetCount, 1u);
}

// The facade only sends the switch; the caller's protocol follows the device's framing (the
// device object does both). Only V1 links know the plain framing.
TEST_P(ServiceEndToEnd, PlainTransferOnAndOff) {
    // Drops whatever was recorded before, so that the indexes into the request list at the end
    // start from this test's first command.
    bench.device.clearRequests();
    const auto on = printer.plainTransferModeOn();
    EXPECT_EQ(on.code, 0xFE);
    // Over V2 the device refuses both switches with 0x37 and keeps its framing. The status request
    // then shows that the refusals left the link usable.
    if (GetParam() == sim::Protocol::V2) {
        EXPECT_EQ(on.error, 0x37);
        EXPECT_EQ(printer.plainTransferModeOff().error, 0x37);
        EXPECT_FALSE(bench.device.state().plainTransfer);
        EXPECT_EQ(printer.readShortStatus().error, 0);
        return;
    }
    ASSERT_EQ(on.error, 0);
    EXPECT_TRUE(bench.device.state().plainTransfer);
    // The cast to a reference throws std::bad_cast for another protocol type; the V2 run has
    // already returned above.
    auto& v1 = dynamic_cast<ProtocolV1&>(printer.getProtocol());
    // The protocol changes after the device has answered the switch, because that answer still
    // arrives in the old framing. Changing it earlier would leave the two ends with different
    // framings.
    v1.setPlainTransfer(true);
    EXPECT_EQ(printer.readShortStatus().error, 0);

    // This request and its answer still travel in plain framing, so setPlainTransfer(false) comes
    // after it.
    const auto off = printer.plainTransferModeOff();
    ASSERT_EQ(off.error, 0);
    EXPECT_EQ(off.code, 0xFE);
    EXPECT_FALSE(bench.device.state().plainTransfer);
    v1.setPlainTransfer(false);
    EXPECT_EQ(printer.readShortStatus().error, 0);

    const auto sent = bench.device.requests();
    // The four are switch on, status, switch off, status; the switches are therefore at 0 and 2.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].raw, service(0x05));
    EXPECT_EQ(sent[2].raw, service(0x06));
}

// The raw command's answer comes back whole: here the device model answer of 0xFC.
TEST_P(ServiceEndToEnd, RawCommandReturnsTheAnswerBytes) {
    const auto raw = printer.protocolRider(Bytes{0xFC});
    ASSERT_EQ(raw.error, 0);
    EXPECT_EQ(raw.code, 0xFC);
    // The typed request for the same answer supplies the expected values, so the raw bytes are
    // compared with a second reading and not with constants.
    const auto model = printer.getDeviceModel();
    ASSERT_GE(raw.data.size(), 6u);
    EXPECT_EQ(raw.data[4], model.deviceModel);
    // The name starts at offset 6, and the last byte of the answer is not part of it.
    EXPECT_EQ(std::string(raw.data.begin() + 6, raw.data.end() - 1), model.name);
}

TEST_P(ServiceEndToEnd, RawCommandWithoutACodeThrows126AndFreesTheLock) {
    // A lone 0xFF is refused just like an empty command: it does not count as a complete code.
    for (const Bytes& bytes : {Bytes{}, Bytes{0xFF}}) {
        try {
            printer.protocolRider(bytes);
            // Non-fatal, so the loop still tries the second input.
            ADD_FAILURE() << "no exception";
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 126);
        }
    }
    EXPECT_THROW(printer.protocolRider(nullptr, 0), BadCommandResultException);
    // The refusals leave by exception; a lock still held after them would keep this ordinary
    // request from completing.
    EXPECT_EQ(printer.readShortStatus().error, 0);
}

TEST_P(ServiceEndToEnd, FactorySerialOfOneTo16DigitsOnly) {
    struct Case {
        std::string serial;
        std::int32_t error;
        std::string sent;  // what the device stored; empty: nothing sent
    };
    // Shorter numbers are filled with zeros on the left to 16 digits: "12345" gets eleven.
    // Seventeen digits are refused, not cut, and so are an empty text, a letter and a leading
    // space.
    const Case cases[] = {
        {"12345", 0, "0000000000012345"},
        {"1234567890123456", 0, "1234567890123456"},
        {"12345678901234567", 51, ""},
        {"", 51, ""},
        {"12A45", 51, ""},
        {" 1234", 51, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // Clears the stored number first, so that one left by an earlier row cannot pass for, or
        // hide, the result of this one.
        bench.device.updateState([](sim::DeviceState& s) { s.factorySerial.clear(); });
        bench.device.clearRequests();
        EXPECT_EQ(printer.programFactorySerial(c.serial).error, c.error);
        EXPECT_EQ(bench.device.state().factorySerial, c.sent);
        // The refusal code 51 equals 0x33, which the device itself also answers elsewhere in these
        // tests. The empty request list is what shows that the command was stopped before sending.
        EXPECT_EQ(bench.device.requests().size(), c.sent.empty() ? 0u : 1u);
    }
}

TEST_P(ServiceEndToEnd, GlyphBitmapMustHoldWholeRows) {
    struct Case {
        std::uint16_t width;
        std::uint16_t height;
        std::size_t bytes;
        std::int32_t error;
    };
    // A row takes the width in bits rounded up to whole bytes: 10 dots need 2 bytes, so 10x2 needs
    // 4 and 3 are refused. 8x3 needs 3, and 4 are refused too, so the size must match exactly. An
    // empty glyph with no bytes is accepted.
    const Case cases[] = {{10, 2, 4, 0}, {10, 2, 3, 51}, {0, 0, 0, 0}, {8, 3, 4, 51}, {8, 3, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bytes);
        bench.device.clearRequests();
        const PutCustomFontGlyphCommand glyph(0x41, c.width, c.height, Bytes(c.bytes, 0x5A));
        EXPECT_EQ(executeAs<BaseResponse>(printer.getProtocol(), glyph).error, c.error);
        const auto sent = bench.device.requests();
        // Fatal, because sent[0] is read below when the command went out.
        ASSERT_EQ(sent.size(), c.error == 0 ? 1u : 0u);
        if (c.error == 0) {
            const Bytes head{0xFE, 0x03,
                             0x41, static_cast<std::uint8_t>(c.width),
                             0,    static_cast<std::uint8_t>(c.height),
                             0};
            EXPECT_EQ(sent[0].raw, concat(head, Bytes(c.bytes, 0x5A)));
        }
    }
    // The accepted rows all write glyph 0x41, so what remains is the last one, 8x3: width and
    // height as two bytes each, then three bitmap bytes.
    EXPECT_EQ(bench.device.state().customGlyphs.at(0x41), concat({8, 0, 3, 0}, Bytes(3, 0x5A)));
}

// For answers without fields of their own: there is nothing to compare with defaults, so that part
// of the outcome is simply true.
Outcome plain(const BaseResponse& r) { return outcome(r, true); }

// Every service method against the service state: the device's own answers are accepted, it
// refuses with field bytes sent along, and it answers again after a short answer.
const std::vector<MethodCase> kMethods = withSetup(
    {
        {"ReadPrintBuffer", sim::serviceKey(0x02), 1,
         [](auto& p) {
             // Four different bytes in the argument make the byte order visible in the expected
             // request, 04 03 02 01.
             auto r = p.readPrintBuffer(0x01020304);
             return outcome(r, r.lineLength == 0 && r.lines.empty());
         },
         service(0x02, {4, 3, 2, 1})},
        {"StartBlockingMode", sim::serviceKey(0x07), 0,
         [](auto& p) { return plain(p.startBlockingMode()); }, service(0x07)},
        {"StopBlockingMode", sim::serviceKey(0x08), 0,
         [](auto& p) { return plain(p.stopBlockingMode()); }, service(0x08)},
        {"RebootToDfuMode", sim::serviceKey(0xED), 0,
         [](auto& p) { return plain(p.rebootToDfuMode()); }, service(0xED)},
        {"Reboot", sim::serviceKey(0xF3), 0, [](auto& p) { return plain(p.reboot()); },
         service(0xF3)},
        {"ProgramFactorySerial", sim::serviceKey(0xF5), 0,
         [](auto& p) { return plain(p.programFactorySerial("12345")); },
         service(0xF5,
                 {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1', '2', '3', '4', '5'})},
        {"DumpRequest", 0x01, 2,
         [](auto& p) {
             // The condition asks whether the field kept its default. A refusal here carries
             // twelve 0xAA bytes, and a reader that went on past the error would put 0xAAAA into
             // the block count.
             auto r = p.dumpRequest(3);
             return outcome(r, r.blockCount == 0);
         },
         request(0x01, {3})},
        {"DumpNextData", 0x02, 3,
         [](auto& p) {
             auto r = p.dumpNextData();
             return outcome(r, r.deviceCode == 0 && r.blockNumber == 0 && r.data.empty());
         },
         request(0x02)},
        {"InterruptDataStream", 0x03, 0, [](auto& p) { return plain(p.interruptDataStream()); },
         request(0x03)},
        {"SetExchangeOptions", 0x14, 0,
         [](auto& p) { return plain(p.setExchangeOptions(0, 6, 300)); },
         request(0x14, {0, 6, 151})},
        {"GetExchangeOptions", 0x15, 3,
         [](auto& p) {
             // Three one-byte fields, which is the 3 in this row; a refusal must leave all of them
             // at 0.
             auto r = p.getExchangeOptions(2);
             return outcome(r, r.operatorNumber == 0 && r.baudRate == 0 && r.timeoutCode == 0);
         },
         request(0x15, {2})},
        {"CashRegisterTwoBytes", 0x1A, 7,
         [](auto& p) {
             // The 7 in this row is one byte of operator number and six of value.
             auto r = p.cashRegisterRequest(std::uint16_t{300});
             return outcome(r, r.operatorNumber == 0 && r.value == 0);
         },
         request(0x1A, {0x2C, 0x01})},
        {"CashRegisterOneByte", 0x1A, 7,
         [](auto& p) {
             // Both register forms share code 0x1A and the same answer; they differ in the
             // request, where this one ends after 2C and the other goes on with 01.
             auto r = p.cashRegisterRequest(static_cast<std::uint8_t>(300));
             return outcome(r, r.operatorNumber == 0 && r.value == 0);
         },
         request(0x1A, {0x2C})},
        {"OperationRegister", 0x1B, 3,
         [](auto& p) {
             auto r = p.operationRegisterRequest(0xFF);
             return outcome(r, r.operatorNumber == 0 && r.value == 0);
         },
         request(0x1B, {0xFF})},
        {"TechReset", 0x16, 0, [](auto& p) { return plain(p.techReset()); }, {0x16}},
        {"ProtocolRider",
         0xFC,
         0,
         [](auto& p) {
             // The raw command has no fixed fields, hence the 0 in its row, but a refusal must
             // still leave its data empty.
             auto r = p.protocolRider(Bytes{0xFC});
             return outcome(r, r.data.empty());
         },
         {0xFC}},
    },
    {.state = serviceState(), .refusal = {0x37, Bytes(12, 0xAA)}, .deviceAnswers = true});

// Runs the TEST_P cases above for the protocols in kProtocols; a new TEST_P on this fixture needs
// no further registration.
INSTANTIATE_TEST_SUITE_P(Tcp, ServiceEndToEnd, kProtocols, protocolName);
// This suite and the next one read the same table, so a row added to kMethods takes part in both.
VESTRA_FAMILY_ACCEPTED(Service, kMethods);
VESTRA_FAMILY_METHODS(Service, kMethods);

}  // namespace service_commands_test
}  // namespace vestra

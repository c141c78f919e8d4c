// Status and identification commands: the answer readers on hand-made answers, then every
// facade method end to end against the simulator over TCP in V1 and V2.
#include "commands/status_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace status_commands_test {

using namespace test::family;

// ---- Readers --------------------------------------------------------------------------------

// Head 10 00, then operator 1E, flags 34 12, mode 04, submode 00, count low 34, battery FF,
// power D8, FM 00, EKLZ 00, count high 12, reserved 01 02 03: 14 data bytes.
const Bytes kShortStatus{0x10, 0x00, 0x1E, 0x34, 0x12, 0x04, 0x00, 0x34,
                         0xFF, 0xD8, 0x00, 0x00, 0x12, 0x01, 0x02, 0x03};

// Each value is worked out by hand from the bytes above. Flags travel low byte first, so 34 12
// reads as 0x1234. The fixed array and the expectations must change together, because the later
// tail test appends to the same bytes.
TEST(ShortStatusReader, ComputesVoltagesAndJoinsTheOperationCount) {
    const auto r = readAnswer<ReadShortStatusCommandFields>(kShortStatus, 0x10);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, 0x1E);
    EXPECT_EQ(r.flags, 0x1234);
    EXPECT_EQ(r.mode, 4);
    // The battery byte is scaled by 5/255 and the power byte by 24/216: FF is 255 and gives 5.0 V,
    // D8 is 216 and gives 24.0 V. Full-scale inputs keep the expected floats round.
    EXPECT_FLOAT_EQ(r.batteryVoltage, 5.0f);
    EXPECT_FLOAT_EQ(r.powerVoltage, 24.0f);
    // The two halves of the count are not adjacent in the answer: 34 comes before the voltages and
    // 12 after the EKLZ code. The reader has to hold the low byte and join the high one later,
    // 0x12 * 256 + 0x34.
    EXPECT_EQ(r.operationCount, 0x1234);
    EXPECT_EQ(r.reserved, (std::array<std::uint8_t, 3>{1, 2, 3}));
}

// The byte after the fixed part is optional and counts only when exactly one is left. With 5A
// alone the field is 5A; with 5A 5B it stays 0 and the reading still succeeds, so a longer tail is
// neither an error nor taken as this field.
TEST(ShortStatusReader, ReadsTheTailByteOnlyWhenItIsTheOnlyOneLeft) {
    struct Case {
        Bytes extra;
        std::uint8_t tailByte;
    };
    for (const Case& c : std::vector<Case>{{{}, 0}, {{0x5A}, 0x5A}, {{0x5A, 0x5B}, 0}}) {
        SCOPED_TRACE(c.extra.size());
        const auto r =
            readAnswer<ReadShortStatusCommandFields>(concat(kShortStatus, c.extra), 0x10);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.tailByte, c.tailByte);
    }
}

// Head 11 00 and the 46 fixed data bytes; serial number low part 78 56 34 12, firmware 31 34,
// taxpayer number six FF bytes.
Bytes longStatusAnswer() {
    // The head and the 46 bytes form the shortest answer the reader accepts, and the tests append
    // tails to it. Multi-byte numbers are low byte first, while the two versions are ASCII digits.
    // Adding or dropping a byte here would shift the later fields and the tail cases with them.
    return {0x11, 0x00,
            0x1E,                    // operator
            0x31, 0x34,              // firmware version
            0xD2, 0x04,              // build 1234
            0x0F, 0x03, 0x18,        // firmware date
            0x01,                    // logical number
            0x05, 0x00,              // document number
            0x02, 0x00,              // flags
            0x04, 0x00, 0x00,        // mode, submode, port
            0x32, 0x30,              // FM firmware version
            0x01, 0x00,              // FM build
            0x01, 0x02, 0x18,        // FM firmware date
            0x0E, 0x05, 0x18,        // date
            0x0D, 0x2A, 0x05,        // time
            0x00,                    // FM flags
            0x78, 0x56, 0x34, 0x12,  // serial number, low 32 bits
            0x07, 0x00,              // session
            0xD0, 0x07,              // free FM records
            0x01, 0x0F,              // registrations made, left
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
}

TEST(LongStatusReader, ReadsTheFixedPart) {
    const auto r = readAnswer<ReadLongStatusCommandFields>(longStatusAnswer(), 0x11);
    EXPECT_EQ(r.error, 0);
    // The version arrives as two characters without a separator, and the reader puts the dot
    // between them: 31 34 is '1' and '4', which becomes "1.4".
    EXPECT_EQ(r.firmwareVersion, "1.4");
    EXPECT_EQ(r.fmFirmwareVersion, "2.0");
    EXPECT_EQ(r.firmwareBuild, 1234);
    EXPECT_EQ(r.firmwareDate, (std::array<std::uint8_t, 3>{15, 3, 24}));
    EXPECT_EQ(r.time, (std::array<std::uint8_t, 3>{13, 42, 5}));
    // D0 07 is 0x07D0, that is 2000; read in the other order it would be 0xD007, so the case also
    // pins the byte order.
    EXPECT_EQ(r.freeRecordInFm, 2000);
    EXPECT_EQ(r.inn, 0xFFFFFFFFFFFFULL);
    // Six FF bytes mark a number that has not been entered. The reader still stores them as the
    // plain value 0xFFFFFFFFFFFF, and isInnAssigned() is what tells a caller not to use it.
    EXPECT_FALSE(r.isInnAssigned());
}

TEST(LongStatusReader, TakesTheSerialNumberHighPartFromTheTail) {
    struct Case {
        Bytes tail;
        std::optional<std::uint64_t> serial;  // empty: the answer is short (-9)
        std::uint8_t extraByte1;
    };
    // The fixed part holds only the low 32 bits of the serial number, and the tail may add 16
    // more. A one-byte tail goes to extraByte1. In a four-byte tail the last two bytes are the
    // high half, so 02 00 puts 0x0002 above 0x12345678. Three bytes cut that half in two, which is
    // an error rather than a shorter number.
    const std::vector<Case> cases{
        {{}, 0x12345678, 0},
        {{0x09}, 0x12345678, 9},
        {{0x00, 0x00, 0x02, 0x00}, 0x0002'12345678ULL, 0},
        {{0x00, 0x00, 0x02}, std::nullopt, 0},
        {{0x00, 0x00, 0x02, 0x00, 0x00}, 0x0002'12345678ULL, 0},
        // Longer tails of newer firmware: the serial number read so far stands.
        {{0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, 0x0002'12345678ULL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.size());
        const Bytes answer = concat(longStatusAnswer(), c.tail);
        // A cut-off high half leaves the reader as an exception, not as a value in the error
        // field, so there is no result to inspect and the case ends here.
        if (!c.serial) {
            EXPECT_THROW(readAnswer<ReadLongStatusCommandFields>(answer, 0x11),
                         OutOfRangeException);
            continue;
        }
        const auto r = readAnswer<ReadLongStatusCommandFields>(answer, 0x11);
        EXPECT_EQ(r.serialNumber, *c.serial);
        EXPECT_EQ(r.extraByte1, c.extraByte1);
    }
}

// Six single-byte fields stand before the name: type, subtype, version, subversion, model and code
// page. The name has no length byte. It stops at the zero after 'C', and the 'D' behind that zero
// must not leak into it.
TEST(DeviceModelReader, NameEndsAtTheFirstZeroByte) {
    const auto r = readAnswer<GetDeviceModelCommandFields>(
        {0xFC, 0x00, 0x00, 0x00, 0x01, 0x02, 0x05, 0x00, 'A', 'B', 'C', 0x00, 'D'}, 0xFC);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.protocolVersion, 1);
    EXPECT_EQ(r.protocolSubversion, 2);
    EXPECT_EQ(r.deviceModel, 5);
    EXPECT_EQ(r.name, "ABC");
}

TEST(DeviceModelWideReader, OptionalFieldsStayZeroWhenTheAnswerEndsBeforeThem) {
    struct Case {
        std::size_t extra;
        std::array<std::uint8_t, 5> optional;
    };
    // Filling the 31 fixed bytes with 01 makes the width of a field visible in its value: eight
    // bytes read as 0x0101010101010101, two as 0x0101. A field read too narrow or too wide would
    // give a different number.
    const Bytes fixed = concat({0xF7, 0x00}, Bytes(31, 0x01));
    for (const Case& c : std::vector<Case>{{0, {0, 0, 0, 0, 0}},
                                           {2, {18, 19, 0, 0, 0}},
                                           {5, {18, 19, 20, 21, 22}},
                                           {7, {18, 19, 20, 21, 22}}}) {
        SCOPED_TRACE(c.extra);
        Bytes extra{18, 19, 20, 21, 22, 23, 24};
        // The list is cut to the wanted length, so two extra bytes leave 18 and 19 and the other
        // three fields keep 0. With seven, the values 23 and 24 remain after the fifth field and
        // are ignored.
        extra.resize(c.extra);
        const auto r = readAnswer<GetDeviceModelWideCommandFields>(concat(fixed, extra), 0xF7);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.flags, 0x0101010101010101ULL);
        EXPECT_EQ(r.maxDrawLineCount512, 0x0101);
        // The five fields are compared as one array, in the order in which the bytes arrive, so a
        // swapped pair fails as clearly as a missing value.
        EXPECT_EQ((std::array<std::uint8_t, 5>{r.FsTableNmb, r.OfdTableNmb, r.embeddedTableNmb,
                                               r.FFDVersionTableNumber, r.FFDVersionFieldNumber}),
                  c.optional);
    }
}

// Both answers carry bytes that would fill the fields if the reader went on. With result 33 the 1E
// that follows must not become the operator number. With an echo of FC where FE was expected the
// error is the library's own -11, although the result byte is 0, and the time stays 0.
TEST(Readers, NonZeroResultOrWrongEchoLeavesTheFields) {
    const auto refused = readAnswer<ReadShortStatusCommandFields>({0x10, 0x33, 0x1E, 0x34}, 0x10);
    EXPECT_EQ(refused.error, 0x33);
    EXPECT_EQ(refused.operatorNumber, 0);
    EXPECT_EQ(refused.flags, 0);
    const auto wrongEcho = readAnswer<PingFields>({0xFC, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 0xFE);
    EXPECT_EQ(wrongEcho.error, -11);
    EXPECT_EQ(wrongEcho.time, 0u);
}

// ---- End to end -------------------------------------------------------------------------------

// A device state whose every answered field differs from the response defaults.
sim::DeviceState richState() {
    // One state serves both the end-to-end fixture and the method table below. A value equal to a
    // response default would let a field that was never read pass unnoticed, so keep new values
    // away from zero where a test depends on them.
    sim::DeviceState s;
    s.deviceType = 1;
    s.deviceSubtype = 2;
    s.protocolVersion = 3;
    s.protocolSubversion = 4;
    s.deviceModel = 45;
    s.codePage = 1;
    s.modelName = "SIM-\xCF\xF0";  // two cp1251 letters
    s.flags = 0x0A0B;
    // The mode uses both halves of its byte, and the status tests expect 0x24 back whole. A reader
    // that masked off the upper four bits would return 4 and fail.
    s.mode = 0x24;
    s.submode = 3;
    s.operationCount = 0x0102;
    s.batteryByte = 0x80;
    s.powerByte = 0x6C;
    s.fmResultCode = 7;
    s.eklzResultCode = 8;
    s.shortReserved = {9, 10, 11};
    s.firmwareVersion = "25";
    s.firmwareBuild = 4321;
    s.firmwareDate = {28, 2, 23};
    s.logicalNumber = 3;
    s.documentNumber = 777;
    s.portNumber = 2;
    s.fmFirmwareVersion = "13";
    s.fmFirmwareBuild = 99;
    s.fmFirmwareDate = {1, 12, 22};
    s.date = {14, 5, 24};
    s.time = {13, 42, 7};
    s.fmFlags = 0x81;
    // This number needs more than 32 bits, so it comes back complete only if the low half 12345678
    // from the fixed part and the high half ABCD from the tail are both sent and joined.
    s.serialNumber = 0xABCD'12345678ULL;
    s.sessionNumber = 321;
    s.freeRecordInFm = 1900;
    s.registrationNumber = 2;
    s.freeRegistrations = 14;
    s.inn = 0x0000'7707083893ULL;
    s.extraByte1 = 0x11;
    s.extraByte2 = 0x22;
    s.printerStatus = 0x0102030405060708ULL;
    s.printerState = 0x00;
    // The device's last error decides which text getLastErrorDescription() must return, so this
    // code needs an entry in errorTexts.
    s.lastError = 0x50;
    s.bootloaderVersion = 0x01020304;
    s.pingTimeMs = 345;
    // The second amount has only bit 32 set, so a 32-bit read would turn it into 0. The fourth
    // uses all 64 bits and would show a lost top byte or a signed conversion.
    s.nonResettableAmounts = {1, 0x100000000ULL, 3, 0xFFFFFFFFFFFFFFFFULL};
    s.fonts = {sim::FontInfo{576, 12, 24}, sim::FontInfo{576, 8, 16}, sim::FontInfo{384, 6, 8}};
    s.fiscalizations = {
        sim::FiscalizationRecord{1111, 0x12'3456789AULL, 0x7707083893ULL, 5, {14, 5, 24}},
        sim::FiscalizationRecord{2222, 0x01, 0x02, 6, {15, 6, 25}}};
    s.wide.flags = 0x0000'6C20'0740'A05AULL;
    s.wide.defaultTaxPassword = 12345;
    s.wide.maxCmdLength = 512;
    // The simulated device sends just two of the five optional bytes, which lets the wide model
    // test see both fields that were sent and fields that were left out.
    s.wide.optionalCount = 2;
    return s;
}

class StatusEndToEnd : public OnDevice<richState> {
  protected:
    // The base class builds the bench first, so the device exists when this copy is taken. It is a
    // snapshot from before the test body: a command that changes the device does not change
    // `state`, and a test that needs the new values has to ask the bench again.
    const sim::DeviceState state = bench.device.state();
};

TEST_P(StatusEndToEnd, ShortStatus) {
    const auto r = printer.readShortStatus();
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0x10);
    EXPECT_EQ(r.operatorNumber, 1);  // the facade's default password is the first operator's
    EXPECT_EQ(r.flags, state.flags);
    EXPECT_EQ(r.mode, state.mode);
    EXPECT_EQ(r.submode, state.submode);
    EXPECT_EQ(r.operationCount, state.operationCount);
    EXPECT_FLOAT_EQ(r.batteryVoltage, 0x80 * 5.0f / 255.0f);
    EXPECT_FLOAT_EQ(r.powerVoltage, 0x6C * 24.0f / 216.0f);
    EXPECT_EQ(r.fmResultCode, state.fmResultCode);
    EXPECT_EQ(r.eklzResultCode, state.eklzResultCode);
    EXPECT_EQ(r.reserved, state.shortReserved);
    EXPECT_EQ(r.tailByte, 0);
}

TEST_P(StatusEndToEnd, LongStatus) {
    const auto r = printer.readLongStatus();
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0x11);
    EXPECT_EQ(r.operatorNumber, 1);
    // The state keeps the version as the two characters "25". The dot is added on reading, so the
    // result is compared with a literal rather than with the state.
    EXPECT_EQ(r.firmwareVersion, "2.5");
    EXPECT_EQ(r.firmwareBuild, state.firmwareBuild);
    EXPECT_EQ(r.firmwareDate, (std::array<std::uint8_t, 3>{28, 2, 23}));
    EXPECT_EQ(r.logicalNumber, state.logicalNumber);
    EXPECT_EQ(r.documentNumber, state.documentNumber);
    EXPECT_EQ(r.flags, state.flags);
    EXPECT_EQ(r.mode, state.mode);
    EXPECT_EQ(r.submode, state.submode);
    EXPECT_EQ(r.portNumber, state.portNumber);
    EXPECT_EQ(r.fmFirmwareVersion, "1.3");
    EXPECT_EQ(r.fmFirmwareBuild, state.fmFirmwareBuild);
    EXPECT_EQ(r.fmFirmwareDate, (std::array<std::uint8_t, 3>{1, 12, 22}));
    EXPECT_EQ(r.date, (std::array<std::uint8_t, 3>{14, 5, 24}));
    EXPECT_EQ(r.time, (std::array<std::uint8_t, 3>{13, 42, 7}));
    EXPECT_EQ(r.fmFlags, state.fmFlags);
    EXPECT_EQ(r.serialNumber, state.serialNumber);
    EXPECT_EQ(r.sessionNumber, state.sessionNumber);
    EXPECT_EQ(r.freeRecordInFm, state.freeRecordInFm);
    EXPECT_EQ(r.registrationNumber, state.registrationNumber);
    EXPECT_EQ(r.freeRegistrations, state.freeRegistrations);
    EXPECT_EQ(r.inn, state.inn);
    // The number in the rich state differs from the all-FF mark, so it counts as assigned. This is
    // the opposite case to the fixed-part reader test.
    EXPECT_TRUE(r.isInnAssigned());
    EXPECT_EQ(r.extraByte1, state.extraByte1);
    EXPECT_EQ(r.extraByte2, state.extraByte2);
}

TEST_P(StatusEndToEnd, PrinterStatus) {
    const auto r = printer.readShortIBMPrinterStatus();
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, 1);
    EXPECT_EQ(r.printerStatus, state.printerStatus);
    EXPECT_EQ(r.printerState, state.printerState);
}

TEST_P(StatusEndToEnd, DeviceModel) {
    const auto r = printer.getDeviceModel();
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0xFC);
    EXPECT_EQ(r.deviceType, state.deviceType);
    EXPECT_EQ(r.deviceSubtype, state.deviceSubtype);
    EXPECT_EQ(r.protocolVersion, state.protocolVersion);
    EXPECT_EQ(r.protocolSubversion, state.protocolSubversion);
    EXPECT_EQ(r.deviceModel, state.deviceModel);
    EXPECT_EQ(r.codePage, state.codePage);
    EXPECT_EQ(r.name, state.modelName);  // kept in the device code page
}

TEST_P(StatusEndToEnd, DeviceModelWide) {
    const auto r = printer.getDeviceModelWide();
    const sim::WideModel& m = state.wide;
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0xF7);
    EXPECT_EQ(r.flags, m.flags);
    EXPECT_EQ(r.font1Width, m.font1Width);
    EXPECT_EQ(r.font2Width, m.font2Width);
    EXPECT_EQ(r.firstDrawLine, m.firstDrawLine);
    EXPECT_EQ(r.innDigitCount, m.innDigitCount);
    EXPECT_EQ(r.rnmDigitCount, m.rnmDigitCount);
    EXPECT_EQ(r.longRnmDigitCount, m.longRnmDigitCount);
    EXPECT_EQ(r.longSerialDigitCount, m.longSerialDigitCount);
    EXPECT_EQ(r.defaultTaxPassword, m.defaultTaxPassword);
    EXPECT_EQ(r.defaultAdminPassword, m.defaultAdminPassword);
    EXPECT_EQ(r.bluetoothTableNumber, m.bluetoothTableNumber);
    EXPECT_EQ(r.taxFieldNumber, m.taxFieldNumber);
    EXPECT_EQ(r.maxCmdLength, m.maxCmdLength);
    EXPECT_EQ(r.maxDrawLineWidth, m.maxDrawLineWidth);
    EXPECT_EQ(r.maxDrawLineWidth512, m.maxDrawLineWidth512);
    EXPECT_EQ(r.maxDrawLineCount512, m.maxDrawLineCount512);
    // The state sends two optional bytes, so these two fields match the model while the three
    // below must keep 0, whatever values the model itself holds for them.
    EXPECT_EQ(r.FsTableNmb, m.optional[0]);
    EXPECT_EQ(r.OfdTableNmb, m.optional[1]);
    EXPECT_EQ(r.embeddedTableNmb, 0);  // beyond the two optional bytes the device sent
    EXPECT_EQ(r.FFDVersionTableNumber, 0);
    EXPECT_EQ(r.FFDVersionFieldNumber, 0);
}

// Two ways lead to a text: by a code in the request, here 0x33, and by the error the device holds,
// 0x50 from the rich state. The texts are looked up with at(), which throws when the code has no
// entry, so a missing text fails the test instead of being compared with an empty string.
TEST_P(StatusEndToEnd, ErrorDescriptions) {
    const auto described = printer.getErrorDescription(0x33);
    ASSERT_EQ(described.error, 0);
    EXPECT_EQ(described.code, 0x6B);
    EXPECT_EQ(described.text, state.errorTexts.at(0x33));
    const auto last = printer.getLastErrorDescription();
    ASSERT_EQ(last.error, 0);
    EXPECT_EQ(last.text, state.errorTexts.at(0x50));
    // A code the device has no text for is its own refusal.
    EXPECT_EQ(printer.getErrorDescription(0xEE).error, 0x33);
}

TEST_P(StatusEndToEnd, ServiceFamily) {
    const auto boot = printer.readBootloaderVersion();
    ASSERT_EQ(boot.error, 0);
    EXPECT_EQ(boot.code, 0xFE);
    EXPECT_EQ(boot.version, state.bootloaderVersion);

    const auto ping = printer.ping("127.0.0.1");
    ASSERT_EQ(ping.error, 0);
    EXPECT_EQ(ping.time, state.pingTimeMs);

    // The four amounts are compared as a whole array, so their order counts as well as their
    // 64-bit values.
    const auto amounts = printer.readNonResettableAmounts();
    ASSERT_EQ(amounts.error, 0);
    EXPECT_EQ(amounts.amounts, state.nonResettableAmounts);
}

TEST_P(StatusEndToEnd, FontParametersOfEveryFont) {
    // Font numbers on the wire start at 1 and the vector at 0, hence the font - 1 below. Each
    // answer also repeats the total number of fonts, which is what tells a caller where to stop.
    for (std::uint8_t font = 1; font <= state.fonts.size(); ++font) {
        SCOPED_TRACE(int(font));
        const auto r = printer.readFontParametrs(font);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.printWidth, state.fonts[font - 1].printWidth);
        EXPECT_EQ(r.symbolWidth, state.fonts[font - 1].symbolWidth);
        EXPECT_EQ(r.symbolHeight, state.fonts[font - 1].symbolHeight);
        EXPECT_EQ(r.fontCount, state.fonts.size());
    }
    // Nine lies beyond the three fonts of the state. The device answers with error 0x33, and the
    // width stays at its default because a refused answer is not read further.
    const auto missing = printer.readFontParametrs(9);
    EXPECT_EQ(missing.error, 0x33);
    EXPECT_EQ(missing.printWidth, 0);
}

TEST_P(StatusEndToEnd, FiscalizationParametersOfEveryRegistration) {
    // Registrations are numbered from 1 like the fonts, so n = 2 asks for the second record. The
    // two records differ in each field, which exposes an answer taken from the wrong one.
    for (std::uint8_t n = 1; n <= state.fiscalizations.size(); ++n) {
        SCOPED_TRACE(int(n));
        const sim::FiscalizationRecord& f = state.fiscalizations[n - 1];
        const auto r = printer.readFiscalizationParametrs(n);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.code, 0x69);
        EXPECT_EQ(r.taxInspectorPassword, f.taxInspectorPassword);
        EXPECT_EQ(r.rnm, f.rnm);
        EXPECT_EQ(r.inn, f.inn);
        EXPECT_EQ(r.sessionNumber, f.sessionNumber);
        // The response keeps a date as day, month and two-digit year, so the record's named parts
        // are put in that order before comparing.
        EXPECT_EQ(r.date, (std::array<std::uint8_t, 3>{f.date.day, f.date.month, f.date.year}));
    }
}

// Every status method against the rich device: it refuses with field bytes sent along, and
// the short-answer check ends with the device's own answer.
const std::vector<MethodCase> kMethods = withSetup(
    {
        {"ReadShortStatus", 0x10, 14,
         [](NativeFiscalPrinter& p) {
             // The second argument of outcome() says whether the fields still hold their defaults.
             // The refusal set up at the end of the table carries forty AA bytes after its code,
             // so a reader that ignored the code would fill these fields with nonzero values. The
             // number 14 is the size of the fixed data, as in the hand-made short answer.
             auto r = p.readShortStatus();
             return outcome(r, r.operatorNumber == 0 && r.flags == 0 && r.batteryVoltage == 0.0f &&
                                   r.operationCount == 0);
         }},
        {"ReadLongStatus", 0x11, 46,
         [](NativeFiscalPrinter& p) {
             auto r = p.readLongStatus();
             return outcome(r, r.firmwareVersion.empty() && r.serialNumber == 0 && r.inn == 0 &&
                                   r.freeRecordInFm == 0);
         }},
        {"ReadShortIBMPrinterStatus", 0xD1, 10,
         [](NativeFiscalPrinter& p) {
             auto r = p.readShortIBMPrinterStatus();
             return outcome(r, r.printerStatus == 0 && r.printerState == 0);
         }},
        {"GetDeviceModel", 0xFC, 6,
         [](NativeFiscalPrinter& p) {
             // Six data bytes are enough here, one for each field before the name. The name may be
             // missing altogether, so its length does not count towards the minimum.
             auto r = p.getDeviceModel();
             return outcome(r, r.deviceType == 0 && r.deviceModel == 0 && r.name.empty());
         }},
        {"GetDeviceModelWide", 0xF7, 31,
         [](NativeFiscalPrinter& p) {
             // The size 31 leaves out the optional bytes: an answer that ends before them is
             // complete, as the wide reader test shows.
             auto r = p.getDeviceModelWide();
             return outcome(r, r.flags == 0 && r.maxCmdLength == 0 && r.maxDrawLineCount512 == 0);
         }},
        // The error descriptions are one text to the end of the answer: they have no short form.
        {"GetErrorDescription", 0x6B, 0,
         [](NativeFiscalPrinter& p) {
             auto r = p.getErrorDescription(0x33);
             return outcome(r, r.text.empty());
         }},
        {"GetLastErrorDescription", 0x6B, 0,
         [](NativeFiscalPrinter& p) {
             auto r = p.getLastErrorDescription();
             return outcome(r, r.text.empty());
         }},
        {"ReadBootloaderVersion", sim::serviceKey(0xEC), 4,
         [](NativeFiscalPrinter& p) {
             // The bootloader, ping and amounts commands share the first byte FE, and a second
             // byte tells them apart: EC, F2 and F4 in the request table below. That is why their
             // keys are made with serviceKey() and not given as a plain code.
             auto r = p.readBootloaderVersion();
             return outcome(r, r.version == 0);
         }},
        {"Ping", sim::serviceKey(0xF2), 5,
         [](NativeFiscalPrinter& p) {
             auto r = p.ping("localhost");
             return outcome(r, r.time == 0);
         }},
        {"ReadNonResettableAmounts", sim::serviceKey(0xF4), 32,
         [](NativeFiscalPrinter& p) {
             // Four amounts of eight bytes each make the 32 data bytes. The comparison with a
             // value-initialised array checks that all four are still zero.
             auto r = p.readNonResettableAmounts();
             return outcome(r, r.amounts == std::array<std::uint64_t, 4>{});
         }},
        {"ReadFontParametrs", 0x26, 5,
         [](NativeFiscalPrinter& p) {
             // A width such as 576 does not fit one byte, so of the five data bytes the print
             // width takes two, and the symbol width, symbol height and font count take one each.
             auto r = p.readFontParametrs(1);
             return outcome(r, r.printWidth == 0 && r.symbolWidth == 0 && r.fontCount == 0);
         }},
        {"ReadFiscalizationParametrs", 0x69, 20,
         [](NativeFiscalPrinter& p) {
             auto r = p.readFiscalizationParametrs(1);
             return outcome(r, r.taxInspectorPassword == 0 && r.rnm == 0 && r.inn == 0 &&
                                   r.date == std::array<std::uint8_t, 3>{});
         }},
    },
    {.state = richState(), .refusal = {0x37, Bytes(40, 0xAA)}, .deviceAnswers = true});

// What each method puts on the wire (inside the frame), with the default password 1.
const std::vector<RequestCase> kRequests{
    {"ShortStatus", [](NativeFiscalPrinter& p) { p.readShortStatus(); }, {0x10, 1, 0, 0, 0}},
    {"LongStatus", [](NativeFiscalPrinter& p) { p.readLongStatus(); }, {0x11, 1, 0, 0, 0}},
    {"PrinterStatus",
     [](NativeFiscalPrinter& p) { p.readShortIBMPrinterStatus(); },
     {0xD1, 1, 0, 0, 0}},
    {"DeviceModel", [](NativeFiscalPrinter& p) { p.getDeviceModel(); }, {0xFC}},
    {"DeviceModelWide", [](NativeFiscalPrinter& p) { p.getDeviceModelWide(); }, {0xF7, 0x01}},
    {"ErrorDescription", [](NativeFiscalPrinter& p) { p.getErrorDescription(0x33); }, {0x6B, 0x33}},
    {"LastErrorDescription", [](NativeFiscalPrinter& p) { p.getLastErrorDescription(); }, {0x6B}},
    {"Bootloader",
     [](NativeFiscalPrinter& p) { p.readBootloaderVersion(); },
     {0xFE, 0xEC, 0, 0, 0, 0}},
    {"Ping",
     [](NativeFiscalPrinter& p) { p.ping("ya.ru"); },
     {0xFE, 0xF2, 'y', 'a', '.', 'r', 'u', 0x00}},
    {"PingCyrillicHost",
     [](NativeFiscalPrinter& p) { p.ping("\xD0\xBF\xD1\x80.\xD1\x80\xD1\x84"); },
     {0xFE, 0xF2, 0xEF, 0xF0, '.', 0xF0, 0xF4, 0x00}},
    {"Amounts",
     [](NativeFiscalPrinter& p) { p.readNonResettableAmounts(); },
     {0xFE, 0xF4, 0, 0, 0, 0}},
    {"Font", [](NativeFiscalPrinter& p) { p.readFontParametrs(2); }, {0x26, 1, 0, 0, 0, 2}},
    {"Fiscalization",
     [](NativeFiscalPrinter& p) { p.readFiscalizationParametrs(7); },
     {0x69, 1, 0, 0, 0, 7}},
};

// The TEST_P bodies above run only through this line, once for each entry of kProtocols, and
// protocolName gives the runs their readable suffix.
INSTANTIATE_TEST_SUITE_P(Tcp, StatusEndToEnd, kProtocols, protocolName);
// The tables are namespace constants defined earlier in the same file, so they are initialised
// before these registrations. Keep that order when moving them. A new facade method needs a row in
// kMethods for its answers and one in kRequests for its bytes.
VESTRA_FAMILY_METHODS(Status, kMethods);
VESTRA_FAMILY_REQUESTS(Status, kRequests);

}  // namespace status_commands_test
}  // namespace vestra

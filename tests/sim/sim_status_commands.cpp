// Status and identification commands of the simulated device.
#include <string>
#include <tuple>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

// Two firmware version characters; a shorter text is padded with '0'.
std::string twoChars(const std::string& s) {
    std::string v = s.substr(0, 2);
    v.resize(2, '0');
    return v;
}

// Declared ahead because shortStatus calls it before its definition.
std::uint8_t reportedMode(const DeviceState& s);

Answer shortStatus(const CommandRequest& r, DeviceState& s) {
    std::uint8_t mode = reportedMode(s);
    std::uint8_t submode = s.submode;
    // A scripted pair replaces both computed values for one short status and is then used up. Once
    // the script is empty, answers follow the live state again. The long status neither reads nor
    // consumes the script.
    if (!s.statusScript.empty()) {
        std::tie(mode, submode) = s.statusScript.front();
        s.statusScript.pop_front();
    }
    AnswerWriter w;
    // The operation count is split: its low byte comes before the battery byte and its high byte
    // after the two result codes. A count of 0x0123 is sent as 0x23 and, later, 0x01.
    w.u8(r.operatorNumber)
        .le(s.flags, 2)
        .u8(mode)
        .u8(submode)
        .u8(static_cast<std::uint8_t>(s.operationCount))
        .u8(s.batteryByte)
        .u8(s.powerByte)
        .u8(s.fmResultCode)
        .u8(s.eklzResultCode)
        .u8(static_cast<std::uint8_t>(s.operationCount >> 8))
        .bytes(s.shortReserved);
    // The answer is one byte longer when this tail is set, so its length is not fixed.
    if (s.shortStatusTail) w.u8(*s.shortStatusTail);
    return w.ok();
}

// The mode follows what the device is doing: a dump running (a memory dump, or a fiscal
// storage document read with data waiting), a date awaiting its confirmation, an open receipt,
// a test run.
std::uint8_t reportedMode(const DeviceState& s) {
    constexpr std::uint8_t kDumpMode = 1;
    constexpr std::uint8_t kDateAwaitingConfirmation = 6;
    constexpr std::uint8_t kReceiptOpen = 8;
    constexpr std::uint8_t kTestRun = 10;
    const auto with = [&](std::uint8_t mode) {
        // Keeps the high four bits of the stored mode and replaces the low four: 0x12 with an open
        // receipt is reported as 0x18.
        return static_cast<std::uint8_t>((s.mode & 0xF0) | mode);
    };
    // The order of these checks is the priority: a dump hides a pending date, which hides an open
    // receipt, which hides a test run. A storage read with nothing left to fetch no longer counts
    // as a dump.
    if (s.dumpDevice || (s.fs.tlvReading && !s.fs.tlvPending.empty())) return with(kDumpMode);
    if (s.pendingDate) return with(kDateAwaitingConfirmation);
    if (s.receiptOpen) return with(kReceiptOpen);
    if (s.testRunning) return with(kTestRun);
    return s.mode;
}

Answer longStatus(const CommandRequest& r, DeviceState& s) {
    AnswerWriter w;
    // The order of these calls is the layout of the answer, so inserting or moving a field shifts
    // everything after it. The mode comes from reportedMode, as in the short status, but the
    // script has no effect here.
    w.u8(r.operatorNumber)
        .text(twoChars(s.firmwareVersion))
        .le(s.firmwareBuild, 2)
        .date(s.firmwareDate)
        .u8(s.logicalNumber)
        .le(s.documentNumber, 2)
        .le(s.flags, 2)
        .u8(reportedMode(s))
        .u8(s.submode)
        .u8(s.portNumber)
        .text(twoChars(s.fmFirmwareVersion))
        .le(s.fmFirmwareBuild, 2)
        .date(s.fmFirmwareDate)
        .date(s.date)
        .time(s.time)
        .u8(s.fmFlags)
        .le(s.serialNumber, 4)
        .le(s.sessionNumber, 2)
        .le(s.freeRecordInFm, 2)
        .u8(s.registrationNumber)
        .u8(s.freeRegistrations)
        .le(s.inn, 6)
        // The tail that carries the high half of a 48-bit serial number.
        .u8(s.extraByte1)
        .u8(s.extraByte2)
        .le(s.serialNumber >> 32, 2);
    return w.ok();
}

Answer printerStatus(const CommandRequest& r, DeviceState& s) {
    return AnswerWriter().u8(r.operatorNumber).le(s.printerStatus, 8).u8(s.printerState).ok();
}

Answer deviceModel(const CommandRequest&, DeviceState& s) {
    // The name has no length in front of it; the zero byte after it marks its end.
    return AnswerWriter()
        .u8(s.deviceType)
        .u8(s.deviceSubtype)
        .u8(s.protocolVersion)
        .u8(s.protocolSubversion)
        .u8(s.deviceModel)
        .u8(s.codePage)
        .text(s.modelName)
        .u8(0)
        .ok();
}

Answer deviceModelWide(const CommandRequest& r, DeviceState& s) {
    // Only request type 1 is answered; other values are refused before anything is written.
    if (r.data[0] != 1) return fail(result::badParameters);
    const WideModel& m = s.wide;
    AnswerWriter w;
    w.le(m.flags, 8)
        .u8(m.font1Width)
        .u8(m.font2Width)
        .u8(m.firstDrawLine)
        .u8(m.innDigitCount)
        .u8(m.rnmDigitCount)
        .u8(m.longRnmDigitCount)
        .u8(m.longSerialDigitCount)
        .le(m.defaultTaxPassword, 4)
        .le(m.defaultAdminPassword, 4)
        .u8(m.bluetoothTableNumber)
        .u8(m.taxFieldNumber)
        .le(m.maxCmdLength, 2)
        .u8(m.maxDrawLineWidth)
        .u8(m.maxDrawLineWidth512)
        .le(m.maxDrawLineCount512, 2);
    // Bounded by both the array and the configured count, so a count larger than the array sends
    // the whole array and no more. A count of zero ends the answer at the fixed fields.
    for (std::size_t i = 0; i < m.optional.size() && i < m.optionalCount; ++i) w.u8(m.optional[i]);
    return w.ok();
}

Answer errorDescription(const CommandRequest& r, DeviceState& s) {
    // Without an argument the device describes its last error.
    const std::uint8_t code = r.data.empty() ? s.lastError : r.data[0];
    // A code without a text is refused, even when it came from the device's own last error.
    auto it = s.errorTexts.find(code);
    if (it == s.errorTexts.end()) return fail(result::badParameters);
    return AnswerWriter().text(it->second).u8(0).ok();
}

Answer bootloaderVersion(const CommandRequest&, DeviceState& s) {
    return AnswerWriter().le(s.bootloaderVersion, 4).ok();
}

// Two bytes are the least that can hold a host and its zero, so a lone zero is refused as an empty
// host.
Answer ping(const CommandRequest& r, DeviceState& s) {
    // A host text and its terminating zero; the simulator never reaches the network and reports
    // the configured time.
    if (r.data.size() < 2 || r.data.back() != 0) return fail(result::badParameters);
    return AnswerWriter().u8(0).le(s.pingTimeMs, 4).ok();
}

Answer nonResettableAmounts(const CommandRequest&, DeviceState& s) {
    AnswerWriter w;
    // The answer has no count in front; the host can work it out from the length, at eight bytes
    // an amount.
    for (auto amount : s.nonResettableAmounts) w.le(amount, 8);
    return w.ok();
}

Answer fontParameters(const CommandRequest& r, DeviceState& s) {
    const std::uint8_t number = r.data[0];
    // A device without fonts answers that the command is unsupported, whatever number was asked.
    // The number is judged only when fonts exist.
    if (s.fonts.empty()) return fail(result::notSupported);
    if (number == 0 || number > s.fonts.size()) return fail(result::badParameters);
    // Fonts are numbered from 1: with three fonts, 1 to 3 are valid and number 3 reads index 2.
    // The check above keeps 0 from wrapping.
    const FontInfo& f = s.fonts[number - 1];
    return AnswerWriter()
        .le(f.printWidth, 2)
        .u8(f.symbolWidth)
        .u8(f.symbolHeight)
        .u8(static_cast<std::uint8_t>(s.fonts.size()))
        .ok();
}

Answer fiscalizationParameters(const CommandRequest& r, DeviceState& s) {
    const std::uint8_t number = r.data[0];
    // Numbers follow the order in which the fiscalization command appended its records, starting
    // at 1. With no records, every number is refused.
    if (number == 0 || number > s.fiscalizations.size()) return fail(result::badParameters);
    const FiscalizationRecord& f = s.fiscalizations[number - 1];
    return AnswerWriter()
        .le(f.taxInspectorPassword, 4)
        .le(f.rnm, 5)
        .le(f.inn, 6)
        .le(f.sessionNumber, 2)
        .date(f.date)
        .ok();
}

}  // namespace

// errorDescription and ping are registered with length 0 and check their own data. Handlers that
// index a byte directly rely on the length given here.
void registerStatusCommands(CommandTable& t) {
    t.add(0x10, {true, 0, shortStatus});
    t.add(0x11, {true, 0, longStatus});
    t.add(0xD1, {true, 0, printerStatus});
    t.add(0xFC, {false, 0, deviceModel});
    t.add(0xF7, {false, 1, deviceModelWide});
    t.add(0x6B, {false, 0, errorDescription});
    t.add(serviceKey(0xEC), {false, 4, bootloaderVersion});
    t.add(serviceKey(0xF2), {false, 0, ping});
    t.add(serviceKey(0xF4), {false, 4, nonResettableAmounts});
    t.add(0x26, {true, 1, fontParameters});
    t.add(0x69, {true, 1, fiscalizationParameters});
}

}  // namespace sim

/*
 * Turns the bytes of status and identification answers into plain structs, and holds the parts of
 * three commands that need more than a template. Each fillFields lets its base struct read first
 * and returns false at once if that does, leaving its own fields at their previous values. After
 * that the order of the reads is the wire format itself: swapping two lines shifts the bytes
 * between fields without any error. Longer answers are handled through stream.available(), so that
 * devices sending fewer or more bytes can still be read. The appendAnswerSecretSpans overrides
 * tell the tracing code which answer bytes to mask.
 */
#include "commands/status_commands.hpp"

#include <utility>

#include "commands/secret_fields.hpp"
#include "linkwork/hot_path.hpp"

namespace vestra {

namespace {

// A firmware's version, build and date. The version travels as two characters; it is shown
// with a '.' between them.
void readFirmware(ByteStream& stream, std::string& version, std::uint16_t& build,
                  std::array<std::uint8_t, 3>& date) {
    // The block is seven bytes: two version characters, a two-byte build and a three-byte date.
    // The version is cleared first, so filling the same struct twice does not append to the old
    // text.
    std::uint8_t bytes[2] = {0, 0};
    stream.read(bytes, sizeof bytes);
    version.clear();
    version += static_cast<char>(bytes[0]);
    version += '.';
    version += static_cast<char>(bytes[1]);
    readField(stream, build);
    readField(stream, date);
}

}  // namespace

VESTRA_HOT bool ReadShortStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                         ReadShortStatusCommandFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.flags);
    readField(stream, r.mode);
    readField(stream, r.submode);
    // The low half of the operation count has to wait in a local, because the voltages and two
    // result codes come before its high half.
    std::uint8_t countLow = 0;
    readField(stream, countLow);
    std::uint8_t battery = 0;
    std::uint8_t power = 0;
    readField(stream, battery);
    readField(stream, power);
    // Full scale differs between the two: a battery byte of 153 gives 3.0 V and 255 gives 5.0 V,
    // while a power byte of 216 gives 24.0 V and larger bytes go above that.
    r.batteryVoltage = static_cast<float>(battery) * 5.0f / 255.0f;
    r.powerVoltage = static_cast<float>(power) * 24.0f / 216.0f;
    readField(stream, r.fmResultCode);
    readField(stream, r.eklzResultCode);
    std::uint8_t countHigh = 0;
    readField(stream, countHigh);
    // Low 0x2C and high 0x01 give 44 + 256 = 300. The largest sum, 255 + 255 * 256 = 65535, still
    // fits 16 bits.
    r.operationCount = static_cast<std::uint16_t>(countLow + countHigh * 256);
    readField(stream, r.reserved);
    // With two or more bytes left over, none is read and tailByte keeps its value.
    if (stream.available() == 1) readField(stream, r.tailByte);
    return true;
}

bool ReadLongStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             ReadLongStatusCommandFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readFirmware(stream, r.firmwareVersion, r.firmwareBuild, r.firmwareDate);
    readField(stream, r.logicalNumber);
    readField(stream, r.documentNumber);
    readField(stream, r.flags);
    readField(stream, r.mode);
    readField(stream, r.submode);
    readField(stream, r.portNumber);
    // A second block in the same seven-byte layout, this time for the fm fields.
    readFirmware(stream, r.fmFirmwareVersion, r.fmFirmwareBuild, r.fmFirmwareDate);
    readField(stream, r.date);
    readField(stream, r.time);
    readField(stream, r.fmFlags);
    std::uint64_t serialLow = 0;
    // The width is given because the target has 64 bits while the wire field has only four bytes;
    // the high part arrives in the tail.
    readField(stream, serialLow, 4);
    readField(stream, r.sessionNumber);
    readField(stream, r.freeRecordInFm);
    readField(stream, r.registrationNumber);
    readField(stream, r.freeRegistrations);
    // Six bytes of FF leave the upper 16 bits clear and so equal kInnNotAssigned, which
    // isInnAssigned relies on.
    readField(stream, r.inn, 6);

    // The tail: two bytes kept as received, then the serial number's high 16 bits. Bytes after
    // those (newer firmware may send more) are ignored; the serial number read so far stands.
    std::uint64_t serialHigh = 0;
    // Measured once, before the tail is read, because each read lowers available(). With four
    // bytes left, both extra bytes and the high part are read; testing available() afresh each
    // time would find only two at the last step and skip the serial number's high half.
    const std::size_t tail = stream.available();
    if (tail >= 1) readField(stream, r.extraByte1);
    if (tail >= 2) readField(stream, r.extraByte2);
    // A lone third byte is half a field: the answer is short, and the read says so (-9).
    if (tail >= 3) readField(stream, serialHigh, 2);
    // High 0x0001 and low 0x12345678 give 0x000112345678. Without the tail, serialHigh is still 0
    // and the 32-bit number stands alone.
    r.serialNumber = (serialHigh << 32) | serialLow;
    return true;
}

bool ReadShortIBMPrinterStatusCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                        ReadShortIBMPrinterStatusCommandFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.printerStatus, 8);
    readField(stream, r.printerState);
    return true;
}

bool GetDeviceModelCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             GetDeviceModelCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.deviceType);
    readField(stream, r.deviceSubtype);
    readField(stream, r.protocolVersion);
    readField(stream, r.protocolSubversion);
    readField(stream, r.deviceModel);
    readField(stream, r.codePage);
    // Takes whatever is left of the answer, so it has to remain the last read.
    readRestAsText(stream, r.name);
    return true;
}

bool GetDeviceModelWideCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                 GetDeviceModelWideCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.flags);
    readField(stream, r.font1Width);
    readField(stream, r.font2Width);
    readField(stream, r.firstDrawLine);
    readField(stream, r.innDigitCount);
    readField(stream, r.rnmDigitCount);
    readField(stream, r.longRnmDigitCount);
    readField(stream, r.longSerialDigitCount);
    readField(stream, r.defaultTaxPassword);
    readField(stream, r.defaultAdminPassword);
    readField(stream, r.bluetoothTableNumber);
    readField(stream, r.taxFieldNumber);
    readField(stream, r.maxCmdLength);
    readField(stream, r.maxDrawLineWidth);
    readField(stream, r.maxDrawLineWidth512);
    readField(stream, r.maxDrawLineCount512);
    // Older devices end the answer before some of these; more than five extra bytes are ignored.
    for (std::uint8_t* optional : {&r.FsTableNmb, &r.OfdTableNmb, &r.embeddedTableNmb,
                                   &r.FFDVersionTableNumber, &r.FFDVersionFieldNumber}) {
        // The list above is in wire order and the loop ends at the first missing byte. An answer
        // with two extra bytes sets FsTableNmb and OfdTableNmb and leaves the other three as they
        // were.
        if (stream.available() == 0) break;
        readField(stream, *optional);
    }
    return true;
}

bool ErrorDescriptionFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                        ErrorDescriptionFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readRestAsText(stream, r.text);
    return true;
}

bool BootloaderVersionFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                         BootloaderVersionFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.version);
    return true;
}

bool PingFields::fillFields(ByteStream& stream, std::uint16_t expected, PingFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    // One byte stands before the time. It is read only to move the stream past it; without this
    // the time would start one byte early.
    std::uint8_t skipped = 0;
    readField(stream, skipped);
    readField(stream, r.time);
    return true;
}

bool NonResettableAmountsFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                            NonResettableAmountsFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    for (auto& amount : r.amounts) readField(stream, amount);
    return true;
}

bool FontParametrsFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                     FontParametrsFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.printWidth);
    readField(stream, r.symbolWidth);
    readField(stream, r.symbolHeight);
    readField(stream, r.fontCount);
    return true;
}

bool FiscalizationParametrsFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                              FiscalizationParametrsFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.taxInspectorPassword);
    // The explicit widths keep the 40-bit and 48-bit numbers from taking bytes of the fields
    // behind them, as both targets are 64 bits wide.
    readField(stream, r.rnm, 5);
    readField(stream, r.inn, 6);
    readField(stream, r.sessionNumber);
    readField(stream, r.date);
    return true;
}

PingCommand::PingCommand(std::string host) : ServiceCommand(kSubCode), host(std::move(host)) {}

// The host is written raw, with no length and no padding, so the closing zero byte is what marks
// its end. "ab" goes out as 61 62 00 after the command bytes, and an empty host as the zero byte
// alone.
void PingCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    ServiceCommand::serialize(stream, info);
    stream.write(host.data(), host.size());
    const std::uint8_t terminator = 0;
    stream.write(&terminator, 1);
}

// One span is enough for both passwords because fillFields reads them one right after the other.
// If that layout changes, the span has to change with it.
void GetDeviceModelWideCommand::appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const {
    spans.push_back(kWideModelPasswords);
}

// The span has to match the place where fillFields reads taxInspectorPassword, the first field
// after the base part.
void ReadFiscalizationParametrsCommand::appendAnswerSecretSpans(
    std::vector<SecretSpan>& spans) const {
    spans.push_back(kRegistrationPassword);
}

}  // namespace vestra

/*
 * Decodes the answers of the service commands and writes the requests that need more than
 * fixed-width fields. Each fillFields lets its base read the common part first and stops if that
 * returns false, leaving its own fields at their defaults; otherwise it reads on from where the
 * base left the stream, so the order of reads is the wire order. The command classes pair
 * validate, which checks the members, with serialize, which writes the base part and then their
 * own bytes.
 */
#include "commands/service_commands.hpp"

#include <algorithm>

namespace vestra {

bool ReadPrintBufferFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                       ReadPrintBufferFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.lineLength);
    // Returning here also protects the code below: a zero length would wrap the text width and
    // divide by zero.
    if (r.lineLength == 0) return true;
    const std::size_t textWidth = r.lineLength - 1u;
    // Only whole records are counted. With a lineLength of 41 and 90 bytes left, two records of a
    // marker and 40 text bytes are read and the last 8 bytes stay in the stream.
    const std::size_t count = stream.available() / r.lineLength;
    r.lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Line line;
        readField(stream, line.marker);
        readTextField(stream, line.text, textWidth);
        r.lines.push_back(std::move(line));
    }
    return true;
}

bool DumpRequestFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                   DumpRequestFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.blockCount);
    return true;
}

bool DumpNextDataCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           DumpNextDataCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.deviceCode);
    readField(stream, r.blockNumber);
    readRestAsBytes(stream, r.data);
    return true;
}

bool GetExchangeOptionsFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                          GetExchangeOptionsFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.baudRate);
    readField(stream, r.timeoutCode);
    return true;
}

bool CashRegisterFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                    CashRegisterFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    // The register is 6 bytes on the wire, so the width is given explicitly instead of following
    // the 8-byte variable.
    readField(stream, r.value, 6);
    return true;
}

bool OperationRegisterFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                         OperationRegisterFields& r) {
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.value);
    return true;
}

bool ProtocolRiderFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                     ProtocolRiderFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readRestAsBytes(stream, r.data);
    return true;
}

PutCustomFontGlyphCommand::PutCustomFontGlyphCommand(std::uint8_t glyphCode, std::uint16_t width,
                                                     std::uint16_t height,
                                                     std::vector<std::uint8_t> bitmap)
    : ServiceCommand(kSubCode),
      glyphCode(glyphCode),
      width(width),
      height(height),
      bitmap(std::move(bitmap)) {}

bool PutCustomFontGlyphCommand::validate(const ProtocolInfo*) const {
    // Rounds up to whole bytes: a glyph 12 wide and 16 high has 2 bytes per row and needs a bitmap
    // of 32. The addition is done in unsigned int, so a width near 65535 does not wrap.
    const std::size_t rowBytes = (width + 7u) / 8u;
    return bitmap.size() == rowBytes * height;
}

void PutCustomFontGlyphCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    ServiceCommand::serialize(stream, info);
    stream.writeUint(glyphCode, 1);
    stream.writeUint(width, 2);
    stream.writeUint(height, 2);
    stream.write(bitmap);
}

ProgramFactorySerial::ProgramFactorySerial(std::string serial)
    : ServiceCommand(kSubCode), serial(std::move(serial)) {}

// An empty serial is refused here because serialize would pad it into sixteen zeros.
bool ProgramFactorySerial::validate(const ProtocolInfo*) const {
    return !serial.empty() && serial.size() <= kDigits &&
           std::all_of(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void ProgramFactorySerial::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    ServiceCommand::serialize(stream, info);
    // The min keeps the unsigned subtraction from wrapping for a serial longer than kDigits.
    // "12345" gets eleven zeros in front.
    const std::string digits =
        std::string(kDigits - std::min(kDigits, serial.size()), '0') + serial;
    stream.write(digits.data(), digits.size());
}

CashRegisterRequestCommand::CashRegisterRequestCommand(std::uint32_t password,
                                                       std::uint16_t registerNumber)
    : PasswordCommand(kCode, password), registerNumber(registerNumber) {}

void CashRegisterRequestCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    // The width follows the value, not the caller's type: register 200 takes one byte, 300 takes
    // two.
    stream.writeUint(registerNumber, registerNumber > 0xFF ? 2 : 1);
}

// Each range rounds down to a step the scale can express, so the device may get a shorter timeout
// than asked for, by less than one step.
std::uint8_t exchangeTimeoutCode(std::uint64_t t) {
    if (t <= 150) return static_cast<std::uint8_t>(t);
    // The scale has no step between 150 and 300 ms, so 200 ms is sent as 150.
    if (t < 300) return 150;
    // 300 gives 2 + 149 = 151, 400 gives the same code, and 14999 gives 99 + 149 = 248, just below
    // the next range.
    if (t < 15000) return static_cast<std::uint8_t>(t / 150 + 149);
    // Code 249 stands for 15000 ms and 255 for 105000 ms: a longer timeout gets the longest
    // code rather than the shortest.
    if (t < 105000) return static_cast<std::uint8_t>(t / 15000 + 248);
    return 255;
}

}  // namespace vestra

/*
 * Turns the fiscal storage receipt requests into bytes and reads back the answer to the extended
 * close. Each serialize lets PasswordCommand write the start of the request, then appends its own
 * fields in wire order. Text or TLV bytes come last because no length goes with them. Sums and
 * quantities arrive as ready byte arrays and are copied unchanged, so their scale and byte order
 * are settled by the caller.
 */
#include "commands/fs_receipt_commands.hpp"

#include <utility>

namespace vestra {

namespace {

// The array type decides the length: 6 bytes for a Quantity6, 5 for a Money5. Passing the wrong
// one would shift every later field.
void writeBytes(ByteStream& stream, const auto& bytes) { stream.write(bytes.data(), bytes.size()); }

// The last field of the request, at its own length and cut at `max`; the frame length tells
// where it ends.
void writeTailText(ByteStream& stream, const std::string& text, std::size_t max) {
    // The limits must be set before writeString, which works by them. With a minimum of 0 nothing
    // is padded: under a maximum of 128, a 10-byte text takes 10 bytes and a 200-byte text takes
    // 128.
    stream.setStringSize(StringSize(0, max));
    stream.writeString(text);
}

}  // namespace

bool CloseFsCheckExFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                      CloseFsCheckExFields& response) {
    // On false the three values below keep what they held, which is zero in a fresh object.
    if (!BaseResponse::fillFields(stream, expected, response)) return false;
    // The sum takes five bytes on the wire but lands in an eight-byte integer, so the width is
    // named; reading eight would run into fdNumber. A value of 12345 means 123.45.
    readField(stream, response.change, 5);
    readField(stream, response.fdNumber);
    readField(stream, response.fiscalMark);
    return true;
}

OperateV2Command::OperateV2Command(std::uint32_t password, std::uint8_t operationType,
                                   const Quantity6& quantity, const Money5& price,
                                   const Money5& sum, const Money5& taxSum, std::uint8_t tax,
                                   std::uint8_t department, std::uint8_t paymentTypeSign,
                                   std::uint8_t paymentItemSign, std::string text)
    : TemplatePasswordCommand(password),
      operationType(operationType),
      quantity(quantity),
      price(price),
      sum(sum),
      taxSum(taxSum),
      tax(tax),
      department(department),
      paymentTypeSign(paymentTypeSign),
      paymentItemSign(paymentItemSign),
      text(std::move(text)) {}

// The fixed part after the password is 1 + 6 + 3 * 5 + 4 = 26 bytes, so the text starts at offset
// 26 and the request ends by offset 154.
void OperateV2Command::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.write(&operationType, 1);
    writeBytes(stream, quantity);
    writeBytes(stream, price);
    writeBytes(stream, sum);
    writeBytes(stream, taxSum);
    const std::uint8_t bytes[4] = {tax, department, paymentTypeSign, paymentItemSign};
    stream.write(bytes, sizeof bytes);
    writeTailText(stream, text, kTextMax);
}

CloseFsCheckExCommand::CloseFsCheckExCommand(std::uint32_t password, const Sums& sums,
                                             std::uint8_t roundingSum, const TaxSums& taxSums,
                                             std::uint8_t taxSystem, std::string text)
    : TemplatePasswordCommand(password),
      sums(sums),
      roundingSum(roundingSum),
      taxSums(taxSums),
      taxSystem(taxSystem),
      text(std::move(text)) {}

void CloseFsCheckExCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    // All sixteen sums are sent, used or not, because the device finds fields by position: the
    // sums fill offsets 0 to 79 after the password, the rounding is at 80, the taxes at 81 to 110,
    // the tax system at 111 and the text from 112.
    for (const Money5& s : sums) writeBytes(stream, s);
    stream.write(&roundingSum, 1);
    for (const Money5& s : taxSums) writeBytes(stream, s);
    stream.write(&taxSystem, 1);
    writeTailText(stream, text, kTextMax);
}

// The code is a constructor argument here, not a template one, so the two TLV commands share this
// class and its serialize and differ only in the code they pass.
BaseFsWriteTlvCommand::BaseFsWriteTlvCommand(std::uint16_t code, std::uint32_t password,
                                             std::vector<std::uint8_t> tlvData)
    : PasswordCommand(code, password), tlvData(std::move(tlvData)) {}

BaseFsWriteTlvCommand::~BaseFsWriteTlvCommand() = default;

void BaseFsWriteTlvCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    // An empty vector adds nothing, leaving a request of just the code and the password.
    stream.write(tlvData);
}

}  // namespace vestra

/*
 * Writes the receipt commands and reads the subtotal answer. Each serializer lets PasswordCommand
 * write its part, then adds its own fields in a fixed order, with any text at the end so that the
 * room left for it can be measured. Sums travel as five raw bytes, the form toMoney5 makes from a
 * number, and are copied out unchanged. The template bodies live here and are instantiated at the
 * end for the codes in use.
 */
#include "commands/receipt_commands.hpp"

#include <fmt/core.h>

#include "commands/device_context.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// The largest 40-bit value, 1099511627775.
constexpr std::uint64_t kMoney5Max = 0xFFFFFFFFFFULL;

void writeTaxes(ByteStream& stream, const TaxGroups& taxes) {
    stream.write(taxes.data(), taxes.size());
}

// The item lines and the short close may fill the frame on devices with capability bit 23;
// the room depends on what the protocol and the command have written so far.
std::int64_t textLimit(const ByteStream& stream, const ProtocolInfo* info) {
    if (info == nullptr || info->device == nullptr) return kReceiptTextMax;
    if (!info->device->getSerializerProperties().flagBit23()) return kReceiptTextMax;
    // May be below the minimum or even negative; it is passed on as it is, because writeText
    // compares it as a signed number and refuses it.
    return info->device->getFreeFrameSpace(stream);
}

void writeText(ByteStream& stream, const std::string& text, std::int64_t limit) {
    // This test has to come before the cast to std::size_t below, which would turn a negative
    // limit into a very large one. It also keeps the maximum given to StringSize from falling
    // below the minimum.
    if (limit < static_cast<std::int64_t>(kReceiptTextMin)) {
        throw OutOfRangeException(fmt::format(
            "text: the frame has room for {} bytes, the field needs {}", limit, kReceiptTextMin));
    }
    // A longer text is cut to the field, as callers sending long item names expect.
    stream.setStringSize(StringSize(kReceiptTextMin, static_cast<std::size_t>(limit)));
    stream.writeString(text);
}

}  // namespace

Money5 toMoney5(std::uint64_t value, const char* argument) {
    // Refused rather than cut: dropping the high bytes would send a different, smaller sum.
    // `argument` only names the value in the message.
    if (value > kMoney5Max) {
        throw OutOfRangeException(
            fmt::format("{}: {} does not fit 5 bytes (at most {})", argument, value, kMoney5Max));
    }
    Money5 bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Least significant byte first: 0x0102 becomes 02 01 00 00 00.
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

bool SubTotalCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                       SubTotalCommandFields& response) {
    // The base reader must run first, since it takes the bytes that stand before the subtotal;
    // when it fails, subTotal is left untouched.
    if (!BaseOperatorNumberResponse::fillFields(stream, expected, response)) return false;
    readField(stream, response.subTotal, 5);
    return true;
}

template <std::uint16_t Code>
void ItemOperationCommand<Code>::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.write(quantity.data(), quantity.size());
    stream.write(price.data(), price.size());
    stream.write(&department, 1);
    writeTaxes(stream, this->taxes);
    // textLimit is called only after the quantity, price, department and taxes are in the stream;
    // called earlier, it would promise the text room that those fields then use up.
    writeText(stream, this->text, textLimit(stream, info));
}

template <std::uint16_t Code>
void DiscountOperationCommand<Code>::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.write(sum.data(), sum.size());
    writeTaxes(stream, this->taxes);
    // The discount lines keep the fixed limit on every device, whatever its capability bits.
    writeText(stream, this->text, kReceiptTextMax);
}

template <std::uint16_t Code, std::size_t SumCount>
void CloseReceiptCommand<Code, SumCount>::serialize(ByteStream& stream,
                                                    const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    for (const Money5& sum : sums) stream.write(sum.data(), sum.size());
    // The cast keeps the low 16 bits, so a discount of -100 goes out as 0xFF9C.
    stream.writeUint(static_cast<std::uint16_t>(discount), 2);
    writeTaxes(stream, this->taxes);
    // Only the short close may fill the frame; the extended one keeps the classic limit.
    writeText(stream, this->text, SumCount == 4 ? textLimit(stream, info) : kReceiptTextMax);
}

void OpenCheckCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.write(&checkType, 1);
}

template <std::uint16_t Code>
void CashMoveCommand<Code>::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    stream.write(sum.data(), sum.size());
}

// Other source files see only the declarations of these serializers, so a new code or sum count
// needs its own line here or the program will not link.
template class ItemOperationCommand<0x80>;
template class ItemOperationCommand<0x81>;
template class ItemOperationCommand<0x82>;
template class ItemOperationCommand<0x83>;
template class ItemOperationCommand<0x84>;
template class DiscountOperationCommand<0x86>;
template class DiscountOperationCommand<0x87>;
template class DiscountOperationCommand<0x8A>;
template class DiscountOperationCommand<0x8B>;
template class CloseReceiptCommand<0x85, 4>;
template class CloseReceiptCommand<0x8E, 16>;
template class CashMoveCommand<0x50>;
template class CashMoveCommand<0x51>;

}  // namespace vestra

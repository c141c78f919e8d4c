// One TLV written into the fiscal storage's open document, built from user text by the tag's
// type.
#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra {

namespace {

constexpr std::int32_t kIncorrectValue = 12;

// A decimal number of digits alone: a minus sign read as the unsigned conversions read it
// would wrap into a huge value and be written into the FS, which cannot be undone.
std::uint64_t decimalValue(std::string_view text) {
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        throw LogicException(kIncorrectValue);
    }
    return value;
}

void write(KorvelFiscalPrinter& device, const tlv::AbstractTLV& value) {
    device.getNative().fsDocTLVWrite(tlv::toBytes(value)).throwOnError();
}

void refuseWider(std::uint16_t tag, std::uint64_t value, std::uint64_t limit) {
    if (value > limit) {
        throw OutOfRangeException(fmt::format("value {} does not fit tag {}", value, tag));
    }
}

}  // namespace

void KorvelFiscalPrinter::putTlv(std::uint16_t tag, const std::string& utf8) {
    const tlv::TagInfo& info = tlv::getTagInfo(tag);
    switch (info.type) {
        case tlv::kTypeStlv:
        case tlv::kTypeBytes:
            return putTlvBytes(tag, hexToBytes(utf8));
        case tlv::kTypeFvln: {
            std::unique_ptr<tlv::FvlnTLV> value;
            try {
                value = std::make_unique<tlv::FvlnTLV>(tag, std::string_view(utf8));
            } catch (const std::exception&) {
                throw LogicException(kIncorrectValue);
            }
            return write(*this, *value);
        }
        case tlv::kTypeString:
            return write(*this, *tlv::StringTLV::fromUtf8(tag, utf8));
        default:
            return putTlvUint(tag, decimalValue(utf8));
    }
}

void KorvelFiscalPrinter::putTlvBytes(std::uint16_t tag, const std::vector<std::uint8_t>& bytes) {
    const tlv::TagInfo& info = tlv::getTagInfo(tag);
    if (info.type != tlv::kTypeStlv && info.type != tlv::kTypeBytes) {
        throw LogicException(kIncorrectValue);
    }
    write(*this, tlv::ByteArrayTLV(tag, bytes));
}

void KorvelFiscalPrinter::putTlvUint(std::uint16_t tag, std::uint64_t value) {
    const tlv::TagInfo& info = tlv::getTagInfo(tag);
    // Values are checked against their tag's width: a cut number would be written as another.
    switch (info.type) {
        case tlv::kTypeByte:
            refuseWider(tag, value, 0xFF);
            return write(*this, tlv::UintTLV<std::uint8_t>(tag, static_cast<std::uint8_t>(value)));
        case tlv::kTypeUint16:
            refuseWider(tag, value, 0xFFFF);
            return write(*this,
                         tlv::UintTLV<std::uint16_t>(tag, static_cast<std::uint16_t>(value)));
        case tlv::kTypeBitMask:
            // Written in the length the tag's readers accept: 1 byte for a one-byte mask.
            if (info.maxLength == 1) {
                refuseWider(tag, value, 0xFF);
                return write(*this,
                             tlv::UintTLV<std::uint8_t>(tag, static_cast<std::uint8_t>(value)));
            }
            [[fallthrough]];
        case tlv::kTypeUint32:
            refuseWider(tag, value, 0xFFFFFFFFu);
            return write(*this,
                         tlv::UintTLV<std::uint32_t>(tag, static_cast<std::uint32_t>(value)));
        case tlv::kTypeUnixTime:
            refuseWider(tag, value, 0xFFFFFFFFu);
            return write(*this, tlv::UnixTimeTLV(tag, static_cast<std::uint32_t>(value)));
        case tlv::kTypeVln:
            if (info.maxLength > 0 && info.maxLength < 8) {
                refuseWider(tag, value, (std::uint64_t{1} << (8 * info.maxLength)) - 1);
            }
            return write(*this, tlv::VlnTlv(tag, value));
        default:
            throw LogicException(kIncorrectValue);
    }
}

}  // namespace vestra

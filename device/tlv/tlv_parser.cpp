/*
 * Reads a byte buffer into a list of owned TLV objects. parseInto walks the items of one level and
 * makeItem picks the class by the type in the tag's row; for a structure makeItem calls parseInto
 * again on the value bytes. Two counters go down with the recursion: depth is stored in the items
 * and starts where the caller says, while nesting starts at 0 and serves only the limit.
 */
#include "device/tlv/tlv_parser.hpp"

#include <fmt/format.h>

#include "protocol/exceptions.hpp"

namespace vestra::tlv {

namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kMaxNumberBytes = 8;

std::uint64_t littleEndian(const std::uint8_t* v, std::size_t length) {
    // A ninth byte would shift the highest one out of the 64 bits, so longer values are refused
    // instead of cut. Length 0 gives 0.
    if (length > kMaxNumberBytes) {
        throw OutOfRangeException(fmt::format("tlv number of {} bytes", length));
    }
    std::uint64_t value = 0;
    for (std::size_t i = length; i-- > 0;) value = (value << 8) | v[i];
    return value;
}

// Declared ahead because parseInto and makeItem call each other.
TlvPtr makeItem(const TagInfo& info, std::uint16_t tag, const std::uint8_t* v, std::size_t length,
                std::int32_t depth, const TagLookup& lookup, int nesting);

void parseInto(TlvList& out, const std::uint8_t* data, std::size_t size, std::int32_t depth,
               const TagLookup& lookup, int nesting) {
    if (nesting > kMaxNesting) {
        throw OutOfRangeException(fmt::format("tlv nesting deeper than {} levels", kMaxNesting));
    }
    std::size_t offset = 0;
    // The subtraction cannot wrap, since offset grows only by lengths checked against the rest. A
    // remainder of fewer than 4 bytes ends the loop.
    while (size - offset >= kHeaderSize) {
        const std::uint8_t* head = data + offset;
        const auto tag = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
        const std::size_t length = head[2] | (head[3] << 8);
        // With 10 bytes left, 6 remain after the header, so a length of 7 is refused before a
        // value byte is read.
        if (length > size - offset - kHeaderSize) {
            throw OutOfRangeException("tlv data less then expected");
        }
        const TagInfo& info = lookup(tag);
        TlvPtr item = makeItem(info, tag, head + kHeaderSize, length, depth, lookup, nesting);
        // New items start at depth 0. The children of a structure already got their own depth in
        // the inner parseInto call.
        item->setDepth(depth);
        out.push_back(std::move(item));
        offset += kHeaderSize + length;
    }
}

// FVLN: the point position, then the mantissa. The decimal text is built from the integer
// mantissa, so large mantissas keep every digit.
TlvPtr makeFvln(std::uint16_t tag, const std::uint8_t* v, std::size_t length) {
    // An empty value or a lone point byte has no mantissa to read and counts as zero.
    if (length <= 1) return std::make_unique<FvlnTLV>(tag, std::uint64_t{0}, std::uint8_t{0});
    const std::uint8_t point = v[0];
    const std::uint64_t mantissa = littleEndian(v + 1, length - 1);
    std::string digits = std::to_string(mantissa);
    if (point > 0) {
        // Mantissa 5 with point 3 is filled up to "0005" and becomes "0.005", so a digit stands
        // before the point.
        if (digits.size() <= point) digits.insert(0, point + 1 - digits.size(), '0');
        digits.insert(digits.size() - point, 1, '.');
    }
    // The text constructor drops trailing zeros after the point: mantissa 1500 with point 3 is
    // stored as 15 with point 1, the same number in fewer bytes.
    return std::make_unique<FvlnTLV>(tag, std::string_view(digits));
}

TlvPtr makeItem(const TagInfo& info, std::uint16_t tag, const std::uint8_t* v, std::size_t length,
                std::int32_t depth, const TagLookup& lookup, int nesting) {
    switch (info.type) {
        case kTypeStlv: {
            TlvList children;
            parseInto(children, v, length, depth + 1, lookup, nesting + 1);
            return std::make_unique<Stlv>(tag, std::move(children));
        }
        case kTypeByte:
            return std::make_unique<UintTLV<std::uint8_t>>(tag, length > 0 ? v[0] : 0);
        case kTypeUint16:
            return std::make_unique<UintTLV<std::uint16_t>>(
                tag, static_cast<std::uint16_t>(littleEndian(v, length)));
        case kTypeUint32:
            return std::make_unique<UintTLV<std::uint32_t>>(
                tag, static_cast<std::uint32_t>(littleEndian(v, length)));
        case kTypeBitMask:
            // The row's maximum length and the actual length must agree; together they choose the
            // width of the number.
            if (info.maxLength == 1 && length == 1) {
                return std::make_unique<UintTLV<std::uint8_t>>(tag, v[0]);
            }
            if (info.maxLength == 4 && length == 4) {
                return std::make_unique<UintTLV<std::uint32_t>>(
                    tag, static_cast<std::uint32_t>(littleEndian(v, length)));
            }
            throw OutOfRangeException("TLV bitset may only be 1 or 4 bytes length");
        case kTypeVln:
            return std::make_unique<VlnTlv>(tag, littleEndian(v, length));
        case kTypeFvln:
            return makeFvln(tag, v, length);
        case kTypeUnixTime:
            return std::make_unique<UnixTimeTLV>(
                tag, static_cast<std::uint32_t>(littleEndian(v, length)));
        case kTypeString:
            return std::make_unique<StringTLV>(tag, reinterpret_cast<const char*>(v), length);
        case kTypeBytes:
            return std::make_unique<ByteArrayTLV>(tag, std::vector<std::uint8_t>(v, v + length));
        default:
            throw OutOfRangeException(fmt::format("tag {} has unknown type {}", tag, info.type));
    }
}

}  // namespace

TlvList parseTlv(const std::uint8_t* data, std::size_t size, std::int32_t depth,
                 const TagLookup& lookup) {
    TlvList list;
    if (size == 0) return list;
    // Nesting 0 is the outermost list, so the contents of the 16th nested structure are still read
    // and those of a 17th are refused.
    parseInto(list, data, size, depth, lookup, 0);
    return list;
}

}  // namespace vestra::tlv

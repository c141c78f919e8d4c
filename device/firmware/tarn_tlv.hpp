#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The TLV answers of the firmware service: 16-bit tag, 16-bit length (both little-endian), value.
namespace vestra::tarn {

// Value types of the service's tags.
enum class TagType : std::uint8_t {
    Stlv = 0,
    Uint8 = 1,
    Uint16 = 2,
    Uint32 = 3,
    UnixTime = 7,
    Bytes = 9,
};

struct TagInfo {
    std::uint16_t tag;
    std::uint16_t maxLength;
    TagType type;
    const char* name;
};

// One element of an answer; a structure holds its children, any other type its value.
struct Tlv {
    std::uint16_t tag = 0;
    TagType type = TagType::Bytes;
    std::uint32_t number = 0;  // integer and time types
    std::vector<std::uint8_t> bytes;
    std::vector<Tlv> children;
};

using TlvList = std::vector<Tlv>;

// The row of `tag`; LogicException 11 "Unknown tag {}" for a tag the service does not use.
const TagInfo& tarnTagInfo(std::uint16_t tag);

// OutOfRangeException -9 "tlv data less then expected" for a value running past the end, the
// unknown-tag exception for a tag the table lacks. Leftover bytes (1 to 3) are ignored.
TlvList parseTlv(const std::uint8_t* data, std::size_t size);

// The first element of `list` (not of nested lists) with `tag`; the unknown-tag exception when
// there is none.
const Tlv& findTlv(const TlvList& list, std::uint16_t tag);
std::uint8_t findUint8Tlv(const TlvList& list, std::uint16_t tag);
std::uint32_t findUint32Tlv(const TlvList& list, std::uint16_t tag);
const TlvList& findStlv(const TlvList& list, std::uint16_t tag);

// The text of a server result code.
std::string tarnErrorText(std::uint32_t code);

// Appends one element with an integer value of `length` bytes, little-endian.
void appendTlv(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint64_t value,
               std::size_t length);
// Appends one element with `value` as its bytes.
void appendTlv(std::vector<std::uint8_t>& out, std::uint16_t tag,
               const std::vector<std::uint8_t>& value);

}  // namespace vestra::tarn

#pragma once

#include <cstddef>
#include <cstdint>

#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_values.hpp"

namespace vestra::tlv {

// Structures nest a few levels in real documents; deeper input is refused before the stack is.
inline constexpr int kMaxNesting = 16;

// The TLVs of `size` bytes at `data`, each at `depth`, children of structures one deeper. Every
// tag is resolved through `lookup`. OutOfRangeException (-9) for a value running past the data
// ("tlv data less then expected"), a bit mask of a length its tag does not allow, a number
// longer than 8 bytes, or structures nested deeper than kMaxNesting; the lookup's exception
// (LogicException 11) for an unknown tag. Never reads outside the data.
TlvList parseTlv(const std::uint8_t* data, std::size_t size, std::int32_t depth,
                 const TagLookup& lookup);

}  // namespace vestra::tlv

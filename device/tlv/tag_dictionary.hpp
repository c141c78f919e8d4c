#pragma once

// The tag dictionary of the fiscal data format: for every tag its value type, maximum length,
// names, and the formatter and normaliser of its value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vestra::tlv {

class AbstractTLV;

// Value types of the tags: which class holds a value and how its bytes read.
enum TagType : std::uint32_t {
    kTypeStlv = 0,
    kTypeByte = 1,
    kTypeUint16 = 2,
    kTypeUint32 = 3,
    kTypeBitMask = 4,
    kTypeVln = 5,
    kTypeFvln = 6,
    kTypeUnixTime = 7,
    kTypeString = 8,
    kTypeBytes = 9,
};

using Formatter = std::string (*)(const AbstractTLV&);
using Normaliser = void (*)(std::string&);

struct TagInfo {
    std::uint16_t tag;
    std::uint16_t maxLength;
    std::uint32_t type;
    const char* name;
    // Short upper-case name that the text and JSON forms show.
    const char* printName;
    std::uint64_t flag;
    Formatter formatter;
    std::uint64_t money;
    Normaliser normaliser;
};

// The row of `tag`; LogicException 11 "Unknown tag {}" (current language) when there is none.
const TagInfo& getTagInfo(std::uint16_t tag);
// The row of `tag`, or nullptr.
const TagInfo* findTagInfo(std::uint16_t tag);
// Every row in stored order.
std::span<const TagInfo> tagDictionary();

// What every parse takes to resolve tags; getTagInfo in this system.
using TagLookup = std::function<const TagInfo&(std::uint16_t)>;

}  // namespace vestra::tlv

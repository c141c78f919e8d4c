#include "device/tlv/tag_dictionary.hpp"

#include <array>
#include <limits>

#include "device/tlv/tag_formatters.hpp"
#include "messages/format_message.hpp"
#include "protocol/exceptions.hpp"

namespace vestra::tlv {

namespace {

constexpr TagInfo kRows[] = {
#define VESTRA_TAG(tag, type, maxLength, printName, name, flag, formatter, money, normaliser) \
    {tag, maxLength, type, name, printName, flag, formatter, money, normaliser},
#include "device/tlv/tag_dictionary.def"
#undef VESTRA_TAG
};

constexpr std::int32_t kUnknownTagCode = 11;
constexpr std::int32_t kUnknownTagMessage = 9;
constexpr std::uint16_t kNoRow = std::numeric_limits<std::uint16_t>::max();

// Row index by tag, so a lookup does not scan the table for every TLV of a document. Tags are
// unique, so this gives the same row as a scan in stored order.
struct TagIndex {
    std::array<std::uint16_t, 65536> row;
    TagIndex() {
        row.fill(kNoRow);
        for (std::uint16_t i = 0; i < std::size(kRows); ++i) {
            if (row[kRows[i].tag] == kNoRow) row[kRows[i].tag] = i;
        }
    }
};

const TagIndex& tagIndex() {
    static const TagIndex index;
    return index;
}

}  // namespace

std::span<const TagInfo> tagDictionary() { return kRows; }

const TagInfo* findTagInfo(std::uint16_t tag) {
    const std::uint16_t i = tagIndex().row[tag];
    return i == kNoRow ? nullptr : &kRows[i];
}

const TagInfo& getTagInfo(std::uint16_t tag) {
    if (const TagInfo* info = findTagInfo(tag)) return *info;
    throw LogicException(kUnknownTagCode, formatMessage(kUnknownTagMessage, getLanguage(), tag));
}

}  // namespace vestra::tlv

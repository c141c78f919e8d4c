/*
 * Turns the firmware service's TLV bytes into a tree of Tlv elements and writes such elements for
 * requests. Parsing is driven by the tag table: the type found for a tag decides whether its value
 * is parsed again as a nested list, copied as bytes or read as a number. The find functions then
 * search one level of the tree, so callers descend with findStlv and read leaves with the others.
 * An absent tag and a tag the table lacks raise the same exception.
 */
#include "device/firmware/tarn_tlv.hpp"

#include <algorithm>

#include "messages/format_message.hpp"
#include "protocol/exceptions.hpp"

namespace vestra::tarn {

namespace {

constexpr std::int32_t kUnknownTagCode = 11;
constexpr std::int32_t kUnknownTagMessage = 9;

// Each row of the included list expands through the macro into one TagInfo. A new tag needs a row
// there before parseTlv will accept an answer holding it.
constexpr TagInfo kTags[] = {
#define VESTRA_TARN_TAG(tag, maxLength, type, name) {tag, maxLength, TagType::type, name},
#include "device/firmware/tarn_tags.def"
#undef VESTRA_TARN_TAG
};

struct ErrorText {
    std::uint32_t code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {0, "Ошибок нет"},
    {11, "Сообщение принято, запрашиваемая информация отсутствует"},
    {21, "Сообщение не принято, неисправимая ошибка"},
    {22, "Сообщение не принято, сервер перегружен, попробуйте позже"},
    {23, "Сообщение не принято, неверный СRC"},
    {24, "Сообщение не принято, кассе не разрешено работать с выбранным cервером"},
    {41, "Принят запрос на начальную регистрацию. Неизвестный ВЕЛС."},
    {42, "Принят запрос на начальную регистрацию. Не удалось расшифровать пакет ВЕЛС."},
    {43, "Принят запрос на начальную регистрацию. Подпись пакета ВЕЛС недействительна.."},
    {44, "Принят запрос на начальную регистрацию. Пакет ВЕЛС поврежден.."},
};

[[noreturn]] void unknownTag(std::uint16_t tag) {
    throw LogicException(kUnknownTagCode, formatMessage(kUnknownTagMessage, getLanguage(), tag));
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The little-endian number of the value bytes, kept to 32 bits.
std::uint32_t numberOf(const std::uint8_t* v, std::size_t length, TagType type) {
    // A one-byte type takes the first byte and ignores the rest; an empty value counts as 0.
    if (type == TagType::Uint8) return length == 0 ? 0 : v[0];
    std::uint64_t n = 0;
    // Stops at 8 bytes because shifting a 64-bit number by 64 or more is undefined.
    for (std::size_t i = 0; i < std::min<std::size_t>(length, 8); ++i) {
        n |= static_cast<std::uint64_t>(v[i]) << (8 * i);
    }
    // The type, not the length sent, sets the width: bytes 01 00 01 make 65537, which a Uint16 tag
    // keeps as 1.
    return type == TagType::Uint16 ? static_cast<std::uint16_t>(n) : static_cast<std::uint32_t>(n);
}

// The service nests two levels deep; a deeper answer is no answer of it.
constexpr int kMaxDepth = 8;

TlvList parseAt(const std::uint8_t* data, std::size_t size, int depth) {
    if (depth > kMaxDepth) throw OutOfRangeException("tlv nesting too deep");
    TlvList list;
    std::size_t at = 0;
    // `at` never passes `size`, so the unsigned subtraction cannot wrap.
    while (size - at >= 4) {
        const std::uint16_t tag = le16(data + at);
        const std::size_t length = le16(data + at + 2);
        // Compares with what remains after the 4-byte head: with 10 bytes left a length of 6 fits
        // exactly and 7 throws.
        if (length > size - at - 4) throw OutOfRangeException("tlv data less then expected");
        const TagInfo& info = tarnTagInfo(tag);
        const std::uint8_t* value = data + at + 4;
        Tlv item;
        item.tag = tag;
        item.type = info.type;
        if (info.type == TagType::Stlv) {
            // The nested call sees only this value's bytes, so a child cannot reach past its
            // parent's end.
            item.children = parseAt(value, length, depth + 1);
        } else if (info.type == TagType::Bytes) {
            item.bytes.assign(value, value + length);
        } else {
            item.number = numberOf(value, length, info.type);
        }
        list.push_back(std::move(item));
        // Even an empty value moves on by 4, so the loop always ends.
        at += 4 + length;
    }
    return list;
}

}  // namespace

const TagInfo& tarnTagInfo(std::uint16_t tag) {
    for (const auto& row : kTags) {
        if (row.tag == tag) return row;
    }
    unknownTag(tag);
}

TlvList parseTlv(const std::uint8_t* data, std::size_t size) {
    // Returns before `data` is touched, so a null pointer is fine with size 0.
    if (size == 0) return {};
    return parseAt(data, size, 0);
}

// The reference points into `list` and lasts only while that list is neither changed nor
// destroyed.
const Tlv& findTlv(const TlvList& list, std::uint16_t tag) {
    for (const auto& item : list) {
        if (item.tag == tag) return item;
    }
    unknownTag(tag);
}

std::uint8_t findUint8Tlv(const TlvList& list, std::uint16_t tag) {
    // Keeps the low 8 bits, so 300 would come back as 44. The element's type is not checked: a
    // bytes or structure element gives 0.
    return static_cast<std::uint8_t>(findTlv(list, tag).number);
}

std::uint32_t findUint32Tlv(const TlvList& list, std::uint16_t tag) {
    return findTlv(list, tag).number;
}

const TlvList& findStlv(const TlvList& list, std::uint16_t tag) {
    const Tlv& item = findTlv(list, tag);
    // An element of another type is reported like a missing one, so callers never mistake it for
    // an empty structure.
    if (item.type != TagType::Stlv) unknownTag(tag);
    return item.children;
}

std::string tarnErrorText(std::uint32_t code) {
    for (const auto& row : kErrorTexts) {
        if (row.code == code) return row.text;
    }
    return "Неизвестная ошибка";
}

void appendTlv(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint64_t value,
               std::size_t length) {
    out.push_back(static_cast<std::uint8_t>(tag));
    out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    // `length` must be at most 8, the width of `value`; a smaller one drops the high bytes
    // silently.
    for (std::size_t i = 0; i < length; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Nested structures are built from the inside out, since the length precedes the content. `value`
// must not be `out` itself, and its size must fit in 16 bits.
void appendTlv(std::vector<std::uint8_t>& out, std::uint16_t tag,
               const std::vector<std::uint8_t>& value) {
    out.push_back(static_cast<std::uint8_t>(tag));
    out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(value.size()));
    out.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    out.insert(out.end(), value.begin(), value.end());
}

}  // namespace vestra::tarn

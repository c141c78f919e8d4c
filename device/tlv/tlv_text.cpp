/*
 * Writes TLV trees as indented text, as JSON text and as a Boost.JSON tree, each by recursion over
 * the children of structures. An item is written as a structure only when both its dictionary row
 * and the object itself say so; otherwise its value comes from the row's formatter or, without
 * one, from toString. The two JSON writers have to agree in key order, values and escaping, so a
 * change to one needs the same change in the other.
 */
#include "device/tlv/tlv_text.hpp"

#include <array>
#include <boost/json/array.hpp>
#include <charconv>
#include <vector>

#include "device/tlv/tag_dictionary.hpp"

namespace vestra::tlv {

namespace {

// Ends each line with a line feed, the last one too; tlvToString and tlvListToString take off what
// they don't want. The indentation comes from the depth stored in the items, not from the
// recursion.
void appendText(const AbstractTLV& tlv, bool withTags, std::string& out) {
    const TagInfo& info = getTagInfo(tlv.getTag());
    // Depths 0 and 1 both start at the margin and depth 3 gets two blanks. Without the check,
    // depth 0 would turn -1 into a huge count.
    if (tlv.getDepth() > 1) out.append(static_cast<std::size_t>(tlv.getDepth() - 1), ' ');
    // The static cast relies on the structure mark, which the constructors of Stlv set.
    const auto* stlv = tlv.isStructure() ? static_cast<const Stlv*>(&tlv) : nullptr;
    if (info.type != kTypeStlv || stlv == nullptr) {
        if (withTags) {
            out += std::to_string(tlv.getTag());
            out += ',';
        }
        out += info.printName;
        out += ':';
        out += info.formatter != nullptr ? info.formatter(tlv) : tlv.toString();
        out += '\n';
        return;
    }
    // A structure at depth 0 shows its name alone even when tags are wanted; its children still
    // show theirs.
    if (withTags && tlv.getDepth() > 0) {
        out += std::to_string(tlv.getTag());
        out += ',';
    }
    out += info.printName;
    out += '\n';
    for (const TlvPtr& child : stlv->children()) appendText(*child, withTags, out);
}

// A JSON string as the JSON library writes it: quotes, backslashes and control characters
// escaped, everything else as it stands.
void appendJsonString(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    static constexpr auto kEscaped = [] {
        std::array<bool, 256> escaped{};
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped['"'] = escaped['\\'] = true;
        return escaped;
    }();
    std::size_t run = 0;  // start of the characters that go out as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Where char is signed, bytes of UTF-8 letters are negative, so the table and the hex
        // digits are indexed through the unsigned value.
        const auto u = static_cast<unsigned char>(c);
        if (!kEscaped[u]) continue;
        // Unescaped characters are copied in runs. For a"b this appends a, the switch adds the
        // escaped quote, and the append after the loop adds b.
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0x0F];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// The print names as JSON strings, made once.
const std::string& jsonPrintName(const TagInfo& info) {
    // Filled on the first call in the order of tagDictionary(), so a name and its row have the
    // same index.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const TagInfo& row : tagDictionary()) {
            all.emplace_back();
            appendJsonString(row.printName, all.back());
        }
        return all;
    }();
    // The index is the row's distance from the start of the table. info must therefore be a
    // reference into tagDictionary() itself; a copy of a row would give a meaningless index.
    return names[static_cast<std::size_t>(&info - tagDictionary().data())];
}

}  // namespace

void appendJsonText(const AbstractTLV& tlv, std::string& out) {
    const TagInfo& info = getTagInfo(tlv.getTag());
    out += "{\"tag\":";
    char digits[8];
    // A 16-bit tag has at most five digits, so the buffer suffices and the conversion cannot fail.
    // The returned pointer marks the end; no terminating zero is written.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, tlv.getTag()).ptr);
    out += ",\"desc\":";
    out += jsonPrintName(info);
    out += ",\"value\":";
    if (info.type == kTypeStlv && tlv.isStructure()) {
        const auto* stlv = static_cast<const Stlv*>(&tlv);
        out += '[';
        bool first = true;
        for (const TlvPtr& child : stlv->children()) {
            if (!first) out += ',';
            first = false;
            appendJsonText(*child, out);
        }
        out += ']';
    } else {
        appendJsonString(info.formatter != nullptr ? info.formatter(tlv) : tlv.toString(), out);
    }
    out += '}';
}

std::string tlvToJsonText(const AbstractTLV& tlv) {
    std::string out;
    appendJsonText(tlv, out);
    return out;
}

std::string tlvToString(const AbstractTLV& tlv, bool withTags) {
    std::string text;
    appendText(tlv, withTags, text);
    // Deeper items keep their final line feed, which tlvListToString allows for.
    if (tlv.getDepth() == 0 && !text.empty()) text.pop_back();
    return text;
}

std::string tlvListToString(const TlvList& list, bool withTags) {
    if (list.size() == 1) return tlvToString(*list.front(), withTags);
    std::string text;
    for (const TlvPtr& item : list) {
        text += tlvToString(*item, withTags);
        // Items at depth 0 arrive without a line feed and deeper ones with it. Adding only a
        // missing one leaves exactly one between items.
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

boost::json::object tlvToJsonObject(const AbstractTLV& tlv, boost::json::storage_ptr storage) {
    const TagInfo& info = getTagInfo(tlv.getTag());
    boost::json::object object(storage);
    object.reserve(3);
    // Keys are serialised in the order of insertion, so tag, desc and value must stay in the order
    // appendJsonText writes.
    object.emplace("tag", tlv.getTag());
    object.emplace("desc", info.printName);
    const auto* stlv = tlv.isStructure() ? static_cast<const Stlv*>(&tlv) : nullptr;
    if (info.type == kTypeStlv && stlv != nullptr) {
        // Made in the same storage as the object, so moving the array in below hands its memory
        // over instead of copying the elements.
        boost::json::array children(storage);
        children.reserve(stlv->children().size());
        for (const TlvPtr& child : stlv->children())
            children.emplace_back(tlvToJsonObject(*child, storage));
        object.emplace("value", std::move(children));
    } else {
        // toPrintable's own choice, without looking the tag up a second time.
        object.emplace("value", info.formatter != nullptr ? info.formatter(tlv) : tlv.toString());
    }
    return object;
}

boost::json::value tlvToJson(const AbstractTLV& tlv, boost::json::storage_ptr storage) {
    return tlvToJsonObject(tlv, std::move(storage));
}

boost::json::value tlvListToJson(const TlvList& list, boost::json::storage_ptr storage) {
    if (list.size() == 1) return tlvToJsonObject(*list.front(), std::move(storage));
    // Also reached for an empty list, which gives an empty array.
    boost::json::array items(storage);
    items.reserve(list.size());
    for (const TlvPtr& item : list) items.emplace_back(tlvToJsonObject(*item, storage));
    return items;
}

}  // namespace vestra::tlv

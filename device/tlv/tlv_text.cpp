#include "device/tlv/tlv_text.hpp"

#include <boost/json/array.hpp>

#include "device/tlv/tag_dictionary.hpp"

namespace vestra::tlv {

namespace {

void appendText(const AbstractTLV& tlv, bool withTags, std::string& out) {
    const TagInfo& info = getTagInfo(tlv.getTag());
    if (tlv.getDepth() > 1) out.append(static_cast<std::size_t>(tlv.getDepth() - 1), ' ');
    const auto* stlv = dynamic_cast<const Stlv*>(&tlv);
    if (info.type != kTypeStlv || stlv == nullptr) {
        if (withTags) {
            out += std::to_string(tlv.getTag());
            out += ',';
        }
        out += info.printName;
        out += ':';
        out += tlv.toPrintable();
        out += '\n';
        return;
    }
    if (withTags && tlv.getDepth() > 0) {
        out += std::to_string(tlv.getTag());
        out += ',';
    }
    out += info.printName;
    out += '\n';
    for (const TlvPtr& child : stlv->children()) appendText(*child, withTags, out);
}

}  // namespace

std::string tlvToString(const AbstractTLV& tlv, bool withTags) {
    std::string text;
    appendText(tlv, withTags, text);
    if (tlv.getDepth() == 0 && !text.empty()) text.pop_back();
    return text;
}

std::string tlvListToString(const TlvList& list, bool withTags) {
    if (list.size() == 1) return tlvToString(*list.front(), withTags);
    std::string text;
    for (const TlvPtr& item : list) {
        text += tlvToString(*item, withTags);
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

boost::json::object tlvToJsonObject(const AbstractTLV& tlv) {
    const TagInfo& info = getTagInfo(tlv.getTag());
    boost::json::object object;
    object.reserve(3);
    object.emplace("tag", tlv.getTag());
    object.emplace("desc", info.printName);
    const auto* stlv = dynamic_cast<const Stlv*>(&tlv);
    if (info.type == kTypeStlv && stlv != nullptr) {
        boost::json::array children;
        children.reserve(stlv->children().size());
        for (const TlvPtr& child : stlv->children()) children.emplace_back(tlvToJsonObject(*child));
        object.emplace("value", std::move(children));
    } else {
        object.emplace("value", tlv.toPrintable());
    }
    return object;
}

boost::json::value tlvToJson(const AbstractTLV& tlv) { return tlvToJsonObject(tlv); }

boost::json::value tlvListToJson(const TlvList& list) {
    if (list.size() == 1) return tlvToJsonObject(*list.front());
    boost::json::array items;
    items.reserve(list.size());
    for (const TlvPtr& item : list) items.emplace_back(tlvToJsonObject(*item));
    return items;
}

}  // namespace vestra::tlv

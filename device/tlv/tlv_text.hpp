#pragma once

// Text and JSON forms of TLV trees, with the dictionary's print names.

#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>
#include <string>

#include "device/tlv/tlv_values.hpp"

namespace vestra::tlv {

// Indented lines "tag,NAME:value" (or "NAME:value" without tags); a structure's line names it
// and its children follow one blank deeper. At depth 0 the final line feed is dropped.
std::string tlvToString(const AbstractTLV& tlv, bool withTags);
std::string tlvListToString(const TlvList& list, bool withTags);

// {"tag": n, "desc": print name, "value": printable text, or an array of the children}. The
// JSON is made in `storage` (a monotonic resource makes large documents much cheaper).
boost::json::object tlvToJsonObject(const AbstractTLV& tlv, boost::json::storage_ptr storage = {});
boost::json::value tlvToJson(const AbstractTLV& tlv, boost::json::storage_ptr storage = {});
// The JSON form written straight as text, character for character what serialising
// tlvToJson gives, without building the tree: what the console prints.
void appendJsonText(const AbstractTLV& tlv, std::string& out);
std::string tlvToJsonText(const AbstractTLV& tlv);

// One item gives its object, otherwise an array of the items' objects.
boost::json::value tlvListToJson(const TlvList& list, boost::json::storage_ptr storage = {});

}  // namespace vestra::tlv

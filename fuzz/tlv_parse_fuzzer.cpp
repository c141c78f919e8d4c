// Fiscal documents from outside bytes: the parser never reads outside its input and fails only
// with the driver's exceptions; what it accepts prints as text and JSON, and its byte form
// parses again to the same text.

#include <boost/json/serialize.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "device/tlv/tlv_text.hpp"
#include "fuzz/fuzz_environment.hpp"
#include "protocol/exceptions.hpp"

using vestra_fuzz::require;
namespace tlv = vestra::tlv;

namespace {

std::string textOf(const tlv::TlvList& list) {
    std::string text;
    for (const tlv::TlvPtr& item : list) {
        text += tlv::tlvToString(*item, true);
        const std::string json = boost::json::serialize(tlv::tlvToJson(*item));
        require(tlv::tlvToJsonText(*item) == json, "JSON text differs from the serialised tree");
        text += json;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so the sanitizer sees any step past the input's end.
    const std::vector<std::uint8_t> input(data, data + size);
    tlv::TlvList list;
    try {
        list = tlv::parseTlv(input.data(), input.size(), 1, tlv::getTagInfo);
    } catch (const vestra::Exception&) {
        return 0;
    }
    std::string text;
    try {
        text = textOf(list);
        (void)tlv::tlvListToString(list, false);
        (void)boost::json::serialize(tlv::tlvListToJson(list));
    } catch (const vestra::OutOfRangeException&) {
        // A fiscal sign shorter than its 6 bytes has no text.
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    try {
        for (const tlv::TlvPtr& item : list) tlv::appendBytes(*item, bytes);
    } catch (const vestra::OutOfRangeException&) {
        // Short numbers are written at their full width, so a structure near the 16-bit limit
        // can outgrow it; the byte form refuses instead of wrapping.
        return 0;
    }
    const tlv::TlvList again = tlv::parseTlv(bytes.data(), bytes.size(), 1, tlv::getTagInfo);
    require(textOf(again) == text, "byte form parses to another text");
    return 0;
}

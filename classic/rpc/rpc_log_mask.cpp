/*
 * Hides credential values in JSON-RPC messages before they are logged, using the property
 * catalogue to tell which names are secret. A request or a result object names its own properties,
 * so masked_for_log can mask a copy of it alone. The plain result of a "Get_" call carries no
 * name, so mask_secret_reads looks at the request and then masks the answer in place.
 */
#include "classic/rpc/rpc_log_mask.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string_view>

#include "classic/classic_catalogue.hpp"

namespace vestra {

namespace {

namespace json = boost::json;

constexpr std::string_view kMask = "********";

// A name the catalogue does not know counts as not secret, so its value stays readable in the log.
bool is_secret(std::string_view name) {
    const auto* row = findClassicProperty(name);
    return row != nullptr && row->secret();
}

void mask_object(json::object& object) {
    if (const auto* method = object.if_contains("method"); method && method->is_string()) {
        const std::string_view name(method->get_string());
        if (auto* params = object.if_contains("params")) {
            // The four characters of "Set_" are cut off and the rest is looked up as the property
            // name. On a match the whole params value is replaced, whether it is an array, an
            // object or anything else.
            if (name.starts_with("Set_") && is_secret(name.substr(4))) {
                *params = kMask;
            } else if (auto* named = params->if_object()) {
                // Only the direct members are compared by name; objects nested inside them are not
                // searched.
                for (auto& member : *named)
                    if (is_secret(member.key())) member.value() = kMask;
            }
        }
    }
    if (auto* result = object.if_contains("result"); result && result->is_object()) {
        for (auto& member : result->get_object())
            if (is_secret(member.key())) member.value() = kMask;
    }
}

bool reads_secret(const json::value& request) {
    const auto* object = request.if_object();
    if (object == nullptr) return false;
    const auto* method = object->if_contains("method");
    if (method == nullptr || !method->is_string()) return false;
    const std::string_view name(method->get_string());
    return name.starts_with("Get_") && is_secret(name.substr(4));
}

void mask_read(const json::value& request, json::value& response) {
    if (!reads_secret(request)) return;
    if (auto* object = response.if_object()) {
        // An answer without a result member, such as an error, stays as it is.
        if (auto* result = object->if_contains("result")) *result = kMask;
    }
}

}  // namespace

json::value masked_for_log(const json::value& message) {
    json::value copy = message;
    if (auto* object = copy.if_object()) {
        mask_object(*object);
    } else if (auto* array = copy.if_array()) {
        for (auto& element : *array)
            if (auto* object = element.if_object()) mask_object(*object);
    }
    return copy;
}

void mask_secret_reads(const json::value& request, json::value& response) {
    const auto* requests = request.if_array();
    auto* responses = response.if_array();
    if (requests == nullptr) return mask_read(request, response);
    // A batch answered by something other than an array has no elements to pair, so it is left
    // unchanged.
    if (responses == nullptr) return;
    // Requests and answers are paired by index, and the loop ends with the shorter array.
    for (std::size_t i = 0; i < requests->size() && i < responses->size(); ++i)
        mask_read((*requests)[i], (*responses)[i]);
}

}  // namespace vestra

/*
 * Appends the non-empty query parts to a URI; base should hold no '?' yet, since the first part
 * adds one.
 */
#include "tests/sim/uri_text.hpp"

namespace sim {

std::string uriWithQuery(std::string base, Protocol protocol, std::string_view query) {
    bool first = true;
    auto add = [&](std::string_view part) {
        if (part.empty()) return;
        base += first ? '?' : '&';
        base += part;
        first = false;
    };
    if (protocol == Protocol::V2) add("protocol=v2");
    add(query);
    return base;
}

}  // namespace sim

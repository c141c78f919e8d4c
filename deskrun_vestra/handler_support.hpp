#pragma once

#include <cstdint>
#include <iostream>
#include <string_view>

#include "deskrun_vestra/response_map.hpp"

// Small pieces shared by the handler families.
namespace deskrun {

// A malformed or out-of-range argument: 51, with the driver's text (the device is not asked).
std::int32_t bad_argument();

// A device row whose handler is not available: the entry writes the error text.
std::int32_t not_supported();

// An offline row whose handler is not available: offline rows report their own failures, so
// the text goes to standard error here.
std::int32_t not_supported_offline();

// An unsigned 32-bit decimal argument read as std::stoul reads it: std::invalid_argument
// "invalid stoul argument" without digits, std::out_of_range "stoul argument out of range"
// above 4294967295. `consumed` receives the number of characters read.
std::uint32_t stoul_argument(std::string_view text, std::size_t* consumed = nullptr);

// The print family: a non-zero result is answered unchanged; otherwise the response map (its
// head and the entries of `fields`) goes to standard output followed by LF.
template <class Response>
std::int32_t print_response(const Response& response, response_map (*fields)(const Response&)) {
    if (response.error != 0) return response.error;
    std::cout << format_response_map(make_response_map(response, fields)) << '\n';
    return 0;
}

}  // namespace deskrun

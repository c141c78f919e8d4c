#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vestra {

// Command code -> milliseconds.
using CommandTimeouts = std::unordered_map<std::uint16_t, std::int64_t>;

// Removes C-locale white space at both ends.
std::string trim(std::string_view text);

// Parses a VESTRA_CMD_TIMEOUTS value such as "0A:30000,FF45:60000" (hexadecimal code, decimal
// milliseconds). Blank text gives an empty map; any bad item gives nothing, since a half-read
// list would silently run some commands with the wrong limit.
std::optional<CommandTimeouts> parseCommandsTimeouts(std::string_view text);

// Reads VESTRA_CMD_TIMEOUTS anew on every call; a bad value is logged and gives an empty map.
CommandTimeouts getCommandsTimeoutsFromENV();

}  // namespace vestra

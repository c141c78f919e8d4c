#pragma once

#include <cstdint>
#include <string>

#include "commands/status_commands.hpp"
#include "deskrun_vestra/response_map.hpp"

// Printers of the long and the short device status.
namespace deskrun {

const char* device_mode_name(std::uint8_t mode);        // "Unknown mode" without a row
const char* device_submode_name(std::uint8_t submode);  // "Unknown submode" without a row

// The "FlagsFR" value: the flags in decimal, LF, then one line per bit.
std::string add_paper_sensor_fields(std::uint16_t flags);

response_map add_long_status_fields(const vestra::ReadLongStatusCommandFields& status);
response_map add_short_status_fields(const vestra::ReadShortStatusCommandFields& status);

}  // namespace deskrun

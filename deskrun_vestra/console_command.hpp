#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace deskrun {

// A handler answers 0 on success, a device result code (1..255), a negative driver code or a
// local code; it may also let an exception leave.
using console_handler = std::int32_t (*)(std::string_view args, std::string_view params);

// Bits of console_command::flags.
inline constexpr std::uint64_t flag_device = 1;
inline constexpr std::uint64_t flag_offline = 2;
inline constexpr std::uint64_t flag_optional_args = 4;
inline constexpr std::uint64_t flag_optional_params = 8;

// Values of console_command::output_kind.
inline constexpr std::uint64_t output_text = 0;
inline constexpr std::uint64_t output_binary = 1;
inline constexpr std::uint64_t output_json = 2;
inline constexpr std::uint64_t output_http_server = 3;

struct console_command {
    const char* name;
    const char* description;
    const char* args_help;    // nullptr: the command takes no args text
    const char* params_help;  // nullptr: the command takes no params text
    console_handler handler;
    std::uint64_t hidden;  // 1: left out of the usage text
    std::uint64_t flags;
    std::uint64_t output_kind;

    // Only the exact value counts: a row that is not purely offline goes the device way.
    bool isOffline() const { return flags == flag_offline; }
};

inline constexpr std::size_t console_command_count = 62;

extern const std::array<console_command, console_command_count> console_command_table;

// Exact, case-sensitive lookup from the first row; nullptr when no row has that name.
const console_command* find_console_command(std::string_view name);

}  // namespace deskrun

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "deskrun_vestra/console_command.hpp"
#include "device/table_dump_line.hpp"

// Reading the command line: argument positions of a row, the "-a"/"-p" options and the password.
namespace deskrun {

inline constexpr std::size_t no_position = static_cast<std::size_t>(-1);

struct argument_layout {
    std::size_t args = no_position;    // position of the args text, no_position when none
    std::size_t params = no_position;  // position of the params text, no_position when none
    std::size_t option_start = 2;      // first position searched for options
};

// The positions of a row's texts for a command line of `argc` arguments; nullopt when a
// required text is missing (the caller prints the usage text).
std::optional<argument_layout> layout_arguments(const console_command& row, std::size_t argc);

// Whether a required args or params text of a device row is one of the options "-a" or "-p":
// the user forgot the text ("write 1.2.3 -a URI"), and the option word must never reach the
// device as a value.
bool required_text_is_option(const console_command& row, const argument_layout& layout,
                             const std::vector<std::string>& argv);

// The argument at `position`, or an empty text when the position lies outside the vector.
std::string argument_at(const std::vector<std::string>& argv, std::size_t position);

// The argument right after the first occurrence of `option` at or after `start`; nullopt when
// the option is absent or is the last argument.
std::optional<std::string> find_option(const std::vector<std::string>& argv, std::size_t start,
                                       std::string_view option);

// Numbers are read as the table dump lines read them.
using vestra::parse_unsigned32;
using vestra::parsed_number;

// An operator password as an unsigned 32-bit decimal number: leading white space and a sign are
// accepted, conversion stops at the first non-digit, a negative number wraps modulo 2^32.
// nullopt for a text without digits or a magnitude above 4294967295.
std::optional<std::uint32_t> parse_password(std::string_view text);

// The start log line's text of arguments [first, end): each one quoted with apostrophes and
// followed by a blank; the argument after "-p", payment data and the value written into a
// password field are masked, and a raw command (hex-cmd) shows "**" for the bytes its trace
// masks.
std::string join_args(const std::vector<std::string>& argv, std::size_t first, std::size_t end);

}  // namespace deskrun

/*
 * Builds the help text of the console program from its command table and its default settings.
 * Fixed lines surround a loop over the table's rows, and a small lambda ends each piece with LF.
 * The program name comes from the caller, who can cut it from a path with the first function here.
 */
#include "deskrun_vestra/usage_text.hpp"

#include <fmt/format.h>

#include "deskrun_vestra/console_command.hpp"
#include "deskrun_vestra/console_settings.hpp"

namespace deskrun {

std::string_view program_base_name(std::string_view path) {
    // Both separators count on any platform: "a\b/tool" gives "tool", and a path ending in a
    // separator gives an empty name.
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string usage_text(std::string_view name) {
    // Read once, so the list of defaults and the examples show the same text.
    const std::string password = shown_default_operator_password();
    std::string text;
    auto line = [&text](std::string_view s) {
        text += s;
        text += '\n';
    };
    line(fmt::format("Usage: {} <command> [command args] [command params] [-a url] [-p  password]",
                     name));
    line(fmt::format("       {} -v", name));
    line("        print versions and exit");
    line("command is one of:");
    bool first = true;
    for (const auto& row : console_command_table) {
        // Skipped before the blank line is considered, so a hidden row leaves no gap, even as the
        // first of the table.
        if (row.hidden == 1) continue;
        if (!first) line("");
        first = false;
        line(fmt::format("    {} - \"{}\"", row.name, row.description));
        // Either help pointer may be null; its line is then left out instead of being formatted
        // from null.
        if (row.args_help != nullptr) line(fmt::format("        args: {}", row.args_help));
        if (row.params_help != nullptr) line(fmt::format("        params: {}", row.params_help));
    }
    line("");
    line("url and password may be specified with env variables:");
    line("    VESTRA_CT_URL and VESTRA_CT_PASSWORD respectively");
    line("note: command line args have higher priority over env variables");
    line("if none url and password present - defaults are:");
    line(fmt::format("   url: {}", default_connection_uri()));
    line(fmt::format("    password: {}", password));
    line(fmt::format("   serial baudrate: {}", default_serial_baudrate));
    line(fmt::format("   timeout: {}", default_command_timeout_ms));
    line("examples:");
    line(fmt::format("   {} read 1.2.3", name));
    line(fmt::format("   {} write 1.2.3 \"value to write\"", name));
    line(fmt::format("   {} write 1.2.4 36", name));
    line(fmt::format("   {} status -a 'serial://ttyUSB0?timeout=100&baudrate=115200' -p {}", name,
                     password));
    // The port here is literal text: only the name, address and password are filled in.
    line(fmt::format("   {} read 1.3.4 -a 'tcp://{}:7778?timeout=100' -p {}", name,
                     default_device_address(), password));
    line("");
    line("return value: 0 command succeed, else error code and error description to stderr");
    line("   table read and status commands prints output to stdout");
    line("");
    return text;
}

}  // namespace deskrun

#include "deskrun_vestra/console_options.hpp"

#include <limits>
#include <stdexcept>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/secret_fields.hpp"
#include "deskrun_vestra/table_address.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace deskrun {
namespace {

constexpr std::string_view password_mask = "****";

// Whether a write to the table address `text` puts a password in place; an address that does not
// parse is taken for one, as its value says nothing about what it is.
bool writes_password(const std::string& text) {
    try {
        const table_address address = parse_table_spec(text);
        return vestra::isPasswordField(address.table, address.field);
    } catch (const std::logic_error&) {
        return true;
    }
}

// A raw command's hex text with the bytes its trace masks shown as "**", as the trace shows
// them; a text that makes no command is shown as it stands.
std::string masked_raw_command(const std::string& text) {
    const std::vector<std::uint8_t> bytes = vestra::hexToBytes(text);
    std::vector<vestra::SecretSpan> spans;
    try {
        spans = vestra::ProtocolRiderCommand(bytes).secretSpans();
    } catch (const vestra::Exception&) {
        return text;
    }
    std::string shown = vestra::bytesToHex(bytes, false, true);
    for (const vestra::SecretSpan& span : spans) {
        for (std::size_t i = span.offset; i < bytes.size() && i - span.offset < span.length; ++i) {
            shown.replace(3 * i, 2, "**");
        }
    }
    return shown;
}

}  // namespace

std::optional<argument_layout> layout_arguments(const console_command& row, std::size_t argc) {
    argument_layout layout;
    if (row.args_help != nullptr) {
        layout.args = 2;
        if (argc < 3 && (row.flags & flag_optional_args) == 0) return std::nullopt;
    }
    if (row.params_help != nullptr) {
        layout.params = 3;
        if (argc < 4 && (row.flags & flag_optional_params) == 0) return std::nullopt;
    }
    if ((row.flags & flag_optional_args) == 0) {
        layout.option_start =
            2 + (row.args_help != nullptr ? 1 : 0) + (row.params_help != nullptr ? 1 : 0);
    }
    return layout;
}

bool required_text_is_option(const console_command& row, const argument_layout& layout,
                             const std::vector<std::string>& argv) {
    auto is_option = [&](std::size_t position) {
        const std::string text = argument_at(argv, position);
        return text == "-a" || text == "-p";
    };
    if (row.isOffline()) return false;
    if (layout.args != no_position && (row.flags & flag_optional_args) == 0 &&
        is_option(layout.args)) {
        return true;
    }
    return layout.params != no_position && (row.flags & flag_optional_params) == 0 &&
           is_option(layout.params);
}

std::string argument_at(const std::vector<std::string>& argv, std::size_t position) {
    return position < argv.size() ? argv[position] : std::string{};
}

std::optional<std::string> find_option(const std::vector<std::string>& argv, std::size_t start,
                                       std::string_view option) {
    for (std::size_t i = start; i < argv.size(); ++i) {
        if (argv[i] != option) continue;
        if (i + 1 >= argv.size()) return std::nullopt;
        return argv[i + 1];
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parse_password(std::string_view text) {
    const auto number = parse_unsigned32(text);
    if (number.status != parsed_number::ok) return std::nullopt;
    return number.value;
}

std::string join_args(const std::vector<std::string>& argv, std::size_t first, std::size_t end) {
    std::string text;
    // Payment data (the sum and the transaction id) stays out of the log like the password,
    // and so does the value a write puts into a password field.
    const std::string_view command = argv.size() > 1 ? std::string_view{argv[1]} : "";
    const bool payment = command == "online-payment";
    const bool password_write = command == "write" && argv.size() > 3 && writes_password(argv[2]);
    for (std::size_t i = first; i < end && i < argv.size(); ++i) {
        const bool option = argv[i] == "-a" || argv[i] == "-p" || (i > 0 && argv[i - 1] == "-a");
        const bool masked = (i > 0 && argv[i - 1] == "-p") ||
                            (payment && (i == 2 || i == 3) && !option) ||
                            (password_write && i == 3 && !option);
        text += '\'';
        if (masked) {
            text += password_mask;
        } else if (command == "hex-cmd" && i == 2 && !option) {
            text += masked_raw_command(argv[i]);
        } else {
            text += argv[i];
        }
        text += "' ";
    }
    return text;
}

}  // namespace deskrun

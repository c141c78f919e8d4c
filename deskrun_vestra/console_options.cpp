#include "deskrun_vestra/console_options.hpp"

#include <limits>

namespace deskrun {
namespace {

constexpr std::string_view password_mask = "****";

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
    // Payment data (the sum and the transaction id) stays out of the log like the password.
    const bool payment = argv.size() > 1 && argv[1] == "online-payment";
    for (std::size_t i = first; i < end && i < argv.size(); ++i) {
        const bool option = argv[i] == "-a" || argv[i] == "-p" || (i > 0 && argv[i - 1] == "-a");
        const bool masked =
            (i > 0 && argv[i - 1] == "-p") || (payment && (i == 2 || i == 3) && !option);
        text += '\'';
        text += masked ? password_mask : std::string_view{argv[i]};
        text += "' ";
    }
    return text;
}

}  // namespace deskrun

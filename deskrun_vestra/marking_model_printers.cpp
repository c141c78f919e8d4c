/*
 * Turns decoded device answers into key/value maps for printing. Numeric states go through text
 * tables indexed by the value itself, and each field function picks its own wording for a value
 * without a text. The functions keep no state and only build maps, so lines come out in key order,
 * not in the order written here: "Codepage" is printed before "Device type".
 */
#include "deskrun_vestra/marking_model_printers.hpp"

#include <fmt/format.h>

#include <array>
#include <span>

#include "deskrun_vestra/value_forms.hpp"
#include "protocol/device_date.hpp"

namespace deskrun {
namespace {

// Bit 0 first; the device has no flag for a B4 command.
constexpr std::array<const char*, 8> marking_flag_keys{
    " B1",
    " B2",
    " B3",
    " B5",
    " B6",
    " B7 additional code 1",
    " B7 additional code 2",
    " B7 additional code 3",
};

// The position in the array is the device's value, so the order must not change; the number inside
// each text is only part of the wording and has to be kept in step by hand.
constexpr std::array<const char*, 5> check_state_texts{
    "0. Temporary blocked",           "1. Not checking",
    "2. Code passed with B1 command", "3. Status request created",
    "4. Status response received",
};
constexpr std::array<const char*, 2> notification_creation_texts{
    "0: Not actively creating",
    "1: Creation started",
};
constexpr std::array<const char*, 3> notification_exchange_texts{
    "0. No exchange",
    "1. Notification read started",
    "2. Waiting for confirmation",
};
// Bare ranges: the level number before them and the percent sign after them are added where the
// line is formatted.
constexpr std::array<const char*, 4> storage_fill_texts{"0 - 50", "50 - 80", "80 - 90", "90 - 100"};
// Transaction types count from 1.
constexpr std::array<const char*, 5> transaction_type_texts{
    nullptr, "sale", "return", "cancel", "unconditional cancel",
};

// The text of an enumeration value; a value without one gives nullptr.
const char* enum_text(std::span<const char* const> texts, std::uint8_t value) {
    // The bound check covers values past the table, and a nullptr entry covers a gap inside it.
    // For transaction types, 0 finds the nullptr entry and 5 fails the bound, so both give
    // nullptr.
    return value < texts.size() ? texts[value] : nullptr;
}

// The marking enumerations: a value without its own text reads "{value}: Unknown".
std::string marking_state_text(std::span<const char* const> texts, std::uint8_t value) {
    const char* text = enum_text(texts, value);
    // The null test must come first, since a std::string cannot be built from nullptr. Check state
    // 1 gives "1. Not checking", while 9 gives "9: Unknown".
    return text != nullptr ? std::string{text} : fmt::format("{}: Unknown", value);
}

}  // namespace

std::string add_marking_flags_fields(std::uint8_t flags) {
    response_map lines;
    // The key's index is the bit number, so a key added or moved in the table shifts the meaning
    // of those after it. Flags 0x09 have bits 0 and 3 set: " B1" and " B5" read true, the other
    // six false.
    for (std::size_t bit = 0; bit < marking_flag_keys.size(); ++bit) {
        lines.emplace(marking_flag_keys[bit], boolean_text(((flags >> bit) & 1u) != 0));
    }
    return flag_block(flags, lines);
}

response_map add_marking_check_state_fields(const vestra::MarkingCheckStateFields& state) {
    // The level is printed even without a range: 2 gives "2. 80 - 90 %", and 7 gives "7. unknown
    // %".
    const char* fill = enum_text(storage_fill_texts, state.storageLevel);
    return {
        {"State of checking", marking_state_text(check_state_texts, state.checkState)},
        {"Notification creation state",
         marking_state_text(notification_creation_texts, state.notificationState)},
        {"Marking allowed commands flags", add_marking_flags_fields(state.commandFlags)},
        {"Saved check resuts count", std::to_string(state.savedResults)},
        {"Marking codes in notification count", std::to_string(state.codesInNotification)},
        {"Notification storage capacity",
         fmt::format("{}. {} %", state.storageLevel, fill != nullptr ? fill : "unknown")},
    };
}

response_map add_marking_exchange_state_fields(
    const vestra::MarkingNotificationsExchangeStateFields& state) {
    response_map map{
        {"State", marking_state_text(notification_exchange_texts, state.state)},
        {"Queue size", std::to_string(state.queueSize)},
        {"Current notification number", std::to_string(state.currentNumber)},
        {"Notification storage fill percent", std::to_string(state.fillPercent)},
    };
    // A day of 0 means no notification is being sent.
    if (state.currentDateTime[2] != 0) {
        // Added only for a real date, so without one the key is absent from the output rather than
        // shown with an empty value.
        map.emplace("Current notification datetime",
                    date_time_text(vestra::ymdhmToTime(state.currentDateTime)));
    }
    return map;
}

response_map add_online_payment_state_fields(const vestra::OnlinePaymentStateCommandFields& state) {
    const char* type = enum_text(transaction_type_texts, state.transaction_type);
    // The sum is cut to its low 40 bits, five bytes, so anything above them never reaches the
    // text: 0x10000000001 prints as 1. An unlisted transaction type reads "invalid type" without
    // its number.
    return {
        {"agent", std::to_string(state.agent)},
        {"transaction type", type != nullptr ? type : "invalid type"},
        {"summ", std::to_string(state.summ & 0xFF'FFFF'FFFFULL)},
        {"id", device_text(state.id)},
        {"state", std::to_string(state.state)},
    };
}

response_map add_device_model_fields(const vestra::GetDeviceModelCommandFields& model) {
    return {
        {"Device type", std::to_string(model.deviceType)},
        {"Device subtype", std::to_string(model.deviceSubtype)},
        {"Protocol version", std::to_string(model.protocolVersion)},
        {"Protocol subversion", std::to_string(model.protocolSubversion)},
        {"Device model", std::to_string(model.deviceModel)},
        {"Codepage", std::to_string(model.codePage)},
        {"Device description", device_text(model.name)},
    };
}

response_map add_font_parameters_fields(const vestra::FontParametrsFields& font) {
    // Symbols in line is a whole division that drops the remainder: 384 dots at width 12 give 32,
    // and 390 still give 32. A width of 0 is answered with "unknown", as dividing by it would be
    // undefined.
    return {
        {"area width dots", std::to_string(font.printWidth)},
        {"symbol width", std::to_string(font.symbolWidth)},
        {"symbol height", std::to_string(font.symbolHeight)},
        {"total fonts", std::to_string(font.fontCount)},
        {"symbols in line", font.symbolWidth == 0
                                ? std::string{"unknown"}
                                : std::to_string(font.printWidth / font.symbolWidth)},
    };
}

}  // namespace deskrun

/*
 * Turns the long and the short status answer into maps from field name to display text. Mode and
 * submode bytes are looked up in fixed tables and shown as number and name, and the flag word is
 * spread into one line per bit. Both status functions use the same helpers, so a mode or a flag
 * reads alike in either answer. Nothing here talks to the device: the functions work on structures
 * that have already been read.
 */
#include "deskrun_vestra/status_printers.hpp"

#include <fmt/format.h>

#include <array>
#include <map>

#include "deskrun_vestra/value_forms.hpp"
#include "protocol/device_date.hpp"

namespace deskrun {
namespace {

using text_table = std::map<std::uint8_t, const char*>;

// Uses find, not operator[], as the table is const and an unknown key must not add an entry; the
// caller's fallback text is returned instead.
const char* lookup(const text_table& table, std::uint8_t key, const char* fallback) {
    const auto it = table.find(key);
    return it != table.end() ? it->second : fallback;
}

// The position in the array is the bit number in the flag word, and the printed number is one
// higher: bit 0 is " 01.", bit 15 is " 16.". Reordering entries would attach names to the wrong
// bits. The two-digit numbers keep text order equal to bit order.
constexpr std::array<const char*, 16> paper_sensor_keys{
    " 01. Journal paper roll",
    " 02. Receipt paper roll",
    " 03. Slip up paper sensor",
    " 04. Slip low paper sensor",
    " 05. 2 digits after decimal point in price",
    " 06. Crypto journal available",
    " 07. Journal optical sensor",
    " 08. Receipt optical sensor",
    " 09. Journal lever is down",
    " 10. Receipt lever is down",
    " 11. Cover is opened",
    " 12. Cash drawer opened",
    " 13. Presenter in paper sensor",
    " 14. Presenter out paper sensor",
    " 15. Crypto journal near end",
    " 16. Extended quantity precision",
};

}  // namespace

const char* device_mode_name(std::uint8_t mode) {
    // Built once, on the first call, and shared by later ones. Keys are whole mode bytes, not just
    // the low four bits: 8, 24, 40, 56 and 72 share the low half 8 but name different documents.
    static const text_table table{
        {1, "Dump mode"},
        {2, "Day opened, day not exeed 24 hours"},
        {3, "Day opened, day exeed 24 hours"},
        {4, "Day closed"},
        {5, "Printer locked - invalid tax password used"},
        {6, "Waiting date confirmation"},
        {7, "Decimal point position change enabled"},
        {8, "Opened document: sale"},
        {9, "Technological reset enabled"},
        {10, "Test print mode"},
        {11, "Full report mode"},
        {12, "Printing EJ report"},
        {13, "Sale slip opened"},
        {14, "Wait slip load"},
        {15, "Slip ready"},
        {24, "Opened document: buy"},
        {29, "Opened slip document: buy"},
        {30, "Loading and positioning slip"},
        {40, "Opened document: sale return"},
        {45, "Opened slip document: sale return"},
        {46, "Positioning slip"},
        {56, "Opened document: buy return"},
        {61, "Opened slip document: buy return"},
        {62, "Printing slip"},
        {72, "Opened document: nonfiscal"},
        {76, "Slip printed"},
        {78, "Document printed"},
        {94, "Ejecting slip"},
        {110, "Waiting slip removal"},
    };
    return lookup(table, mode, "Unknown mode");
}

const char* device_submode_name(std::uint8_t submode) {
    static const text_table table{
        {0, "Paper presented"},
        {1, "Passive paper absence"},
        {2, "Active paper absence"},
        {3, "After active paper absence"},
        {4, "Long report printing stage"},
        {5, "Operation printing stage"},
    };
    return lookup(table, submode, "Unknown submode");
}

std::string add_paper_sensor_fields(std::uint16_t flags) {
    response_map lines;
    // Sixteen names for the sixteen bits of the word, so every flag gets a line, set or not. For
    // flags 0x0401, bits 0 and 10 are set, which makes " 01. Journal paper roll" and " 11. Cover
    // is opened" the two true lines.
    for (std::size_t bit = 0; bit < paper_sensor_keys.size(); ++bit) {
        lines.emplace(paper_sensor_keys[bit], boolean_text(((flags >> bit) & 1u) != 0));
    }
    return flag_block(flags, lines);
}

namespace {

std::string mode_value(std::uint8_t mode) {
    // The number stays in front of the name, so a mode missing from the table can still be told:
    // 200 reads "200, Unknown mode". fmt prints a std::uint8_t as a number, where a stream would
    // print a character.
    return fmt::format("{}, {}", mode, device_mode_name(mode));
}

std::string submode_value(std::uint8_t submode) {
    return fmt::format("{}, {}", submode, device_submode_name(submode));
}

}  // namespace

response_map add_long_status_fields(const vestra::ReadLongStatusCommandFields& status) {
    // The time is built from date and time together, so a wrong device date affects both fields.
    // FlagsFR holds the whole block of flag lines as a single value. The INN is shown as a number
    // only when the status says that one is assigned.
    return {
        {"Firmware version", device_text(status.firmwareVersion)},
        {"Firmware build", std::to_string(status.firmwareBuild)},
        {"Firmware date", date_text(vestra::dmyToTime(status.firmwareDate))},
        {"Store printer number", std::to_string(status.logicalNumber)},
        {"Document number", std::to_string(status.documentNumber)},
        {"FlagsFR", add_paper_sensor_fields(status.flags)},
        {"Mode", mode_value(status.mode)},
        {"Submode", submode_value(status.submode)},
        {"Port number", std::to_string(status.portNumber)},
        {"ECR date", date_text(vestra::dmyToTime(status.date))},
        {"ECR time", time_text(vestra::dmyHmsToTime(status.date, status.time))},
        {"Serial number", std::to_string(status.serialNumber)},
        {"Last day number", std::to_string(status.sessionNumber)},
        {"INN", status.isInnAssigned() ? std::to_string(status.inn) : "not assigned"},
    };
}

response_map add_short_status_fields(const vestra::ReadShortStatusCommandFields& status) {
    // Mode, Submode and FlagsFR carry the same names as in the long status; the operation count
    // and the two voltages appear only here.
    return {
        {"Mode", mode_value(status.mode)},
        {"Submode", submode_value(status.submode)},
        {"Receipt operations count", std::to_string(status.operationCount)},
        {"Battery voltage", float_text(status.batteryVoltage)},
        {"Power source voltage", float_text(status.powerVoltage)},
        {"FlagsFR", add_paper_sensor_fields(status.flags)},
    };
}

}  // namespace deskrun

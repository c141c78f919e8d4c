/*
 * Answers the console's status queries and a few simple device actions. A query reads one
 * structure through console_native() and passes it, with the add_..._fields function that turns
 * that structure into named texts, to print_response, whose result becomes the command's own. The
 * reader and the field function have to belong to the same structure. The bootloader version, the
 * report and the beep have no field function and return the error code directly.
 */
#include <iostream>
#include <stdexcept>

#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/fs_storage_printers.hpp"
#include "deskrun_vestra/handler_support.hpp"
#include "deskrun_vestra/marking_model_printers.hpp"
#include "deskrun_vestra/status_printers.hpp"

namespace deskrun {

std::int32_t cmd_status(std::string_view, std::string_view) {
    return print_response(console_native().readLongStatus(), add_long_status_fields);
}

std::int32_t cmd_short_status(std::string_view, std::string_view) {
    return print_response(console_native().readShortStatus(), add_short_status_fields);
}

std::int32_t cmd_model(std::string_view, std::string_view) {
    return print_response(console_native().getDeviceModel(), add_device_model_fields);
}

std::int32_t cmd_font(std::string_view args, std::string_view) {
    std::size_t consumed = 0;
    const std::uint32_t number = stoul_argument(args, &consumed);
    // The consumed count catches a tail after the digits, such as "3x". The range test must come
    // before the cast to one byte below, where 256 would turn into 0.
    if (consumed != args.size() || number < 1 || number > 255) {
        throw std::invalid_argument("bad font number");
    }
    const auto font = console_native().readFontParametrs(static_cast<std::uint8_t>(number));
    // A failed read leaves as an exception here, so print_response sees only a successful answer;
    // the other queries hand it their answer unchecked.
    font.throwOnError();
    return print_response(font, add_font_parameters_fields);
}

std::int32_t cmd_fs_status(std::string_view, std::string_view) {
    return print_response(console_native().getFsStatus(), add_fs_status_fields);
}

std::int32_t cmd_fs_version(std::string_view, std::string_view) {
    return print_response(console_native().getFsVersionInfo(), add_fs_version_fields);
}

std::int32_t cmd_fs_get_eol(std::string_view, std::string_view) {
    return print_response(console_native().getFsDuration(), add_fs_duration_fields);
}

std::int32_t cmd_fs_exchange_status(std::string_view, std::string_view) {
    return print_response(console_native().getInfoExchangeStatus(), add_exchange_status_fields);
}

std::int32_t cmd_fs_calculation_report(std::string_view, std::string_view) {
    return print_response(console_native().generateFsCalculationReport(),
                          add_calculation_report_fields);
}

std::int32_t cmd_mc_exchange_status(std::string_view, std::string_view) {
    return print_response(console_native().getMarkingItemsNotificationsExchangeState(),
                          add_marking_exchange_state_fields);
}

std::int32_t cmd_mc_check_status(std::string_view, std::string_view) {
    return print_response(console_native().getMarkingCheckState(), add_marking_check_state_fields);
}

std::int32_t cmd_bootloader_version(std::string_view, std::string_view) {
    const auto answer = console_native().readBootloaderVersion();
    // The version is printed as a bare line, without a field name, and only when the read
    // succeeded.
    if (answer.error != 0) return answer.error;
    std::cout << answer.version << '\n';
    return 0;
}

std::int32_t cmd_z_report(std::string_view, std::string_view) {
    // Changes the device's state, unlike the queries above: there is no confirmation step, and the
    // code that comes back is all the caller learns.
    return console_native().printReportWithCleaning().error;
}
std::int32_t cmd_beep(std::string_view, std::string_view) { return console_native().beep().error; }

}  // namespace deskrun

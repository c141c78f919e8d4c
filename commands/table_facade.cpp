// The facade's table and setting methods: the commands of table_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// The caller passes no password: runWithPassword supplies it as the first constructor argument.
// The type of the fourth argument picks the overload, and with it the matching WriteTableCommand
// constructor. The text goes on as it stands, with no code page conversion here.
BaseResponse NativeFiscalPrinter::writeTable(std::uint8_t table, std::uint16_t row,
                                             std::uint8_t field, const std::string& text,
                                             std::uint32_t size) {
    return runWithPassword<WriteTableCommand>(table, row, field, text, size);
}

BaseResponse NativeFiscalPrinter::writeTable(std::uint8_t table, std::uint16_t row,
                                             std::uint8_t field, std::uint32_t number,
                                             std::uint32_t size) {
    return runWithPassword<WriteTableCommand>(table, row, field, number, size);
}

// Both isNumber and size should agree with what tableFieldStructure reports for the field: a type
// of 0 means isNumber is true. They are not sent, so a mismatch shows up only as a misread answer.
ReadTableCommand::Fields NativeFiscalPrinter::readTable(std::uint8_t table, std::uint16_t row,
                                                        std::uint8_t field, bool isNumber,
                                                        std::uint32_t size) {
    return runWithPassword<ReadTableCommand>(table, row, field, isNumber, size);
}

TableStructureCommand::Fields NativeFiscalPrinter::tableStructure(std::uint8_t table) {
    return runWithPassword<TableStructureCommand>(table);
}

TableFieldStructureCommand::Fields NativeFiscalPrinter::tableFieldStructure(std::uint8_t table,
                                                                            std::uint8_t field) {
    return runWithPassword<TableFieldStructureCommand>(table, field);
}

BaseResponse NativeFiscalPrinter::initTables() { return runWithPassword<InitTablesCommand>(); }

BaseResponse NativeFiscalPrinter::resetSummary() { return runWithPassword<ResetSummaryCommand>(); }

BaseResponse NativeFiscalPrinter::setPointPosition(std::uint8_t position) {
    return runWithPassword<SetPointPositionCommand>(position);
}

// The conversion runs first, so a time with no local form throws before a command is built. A
// local time of 14:05:09 becomes {14, 5, 9}.
BaseResponse NativeFiscalPrinter::timeProgramm(std::chrono::system_clock::time_point when) {
    const auto time = localDeviceTime(when);
    return runWithPassword<TimeProgrammCommand>(time);
}

BaseResponse NativeFiscalPrinter::dateProgramm(std::chrono::system_clock::time_point when) {
    const auto date = localDeviceDate(when);
    return runWithPassword<DateProgrammCommand>(date);
}

// Pass the same time point as to dateProgramm. Reading the clock again between the two calls could
// cross local midnight and confirm {8, 3, 24} after {7, 3, 24} was set.
BaseResponse NativeFiscalPrinter::dateConfirmation(std::chrono::system_clock::time_point when) {
    const auto date = localDeviceDate(when);
    return runWithPassword<DateConfirmationCommand>(date);
}

BaseResponse NativeFiscalPrinter::setNewSCPassword(std::uint32_t newPassword) {
    return runWithPassword<SetNewSCPasswordCommand>(newPassword);
}

}  // namespace vestra

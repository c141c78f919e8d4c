// The table rows: read, write, save-tables and restore-tables. Every access acts for the system
// administrator (user type 30), under the device context's administrator password.
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "commands/device_context.hpp"
#include "messages/format_message.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/table_address.hpp"
#include "deskrun_vestra/table_dump.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"

namespace deskrun {
namespace {

constexpr std::uint8_t sys_admin = vestra::DeviceContext::kSysAdmin;
constexpr std::int32_t invalid_property_message = 10;

vestra::DeviceTables& console_tables() {
    if (!console_device) throw std::logic_error("no device object");
    return console_device->getTables();
}

void print_table_row(vestra::DeviceTables& tables, std::uint8_t table, std::uint16_t row) {
    const auto description = tables.getTableDescription(table);
    std::string line;
    for (unsigned field = 1; field <= description.getFieldCount(); ++field) {
        if (field > 1) line += '\t';
        line += tables.readTableString(table, row, static_cast<std::uint8_t>(field), sys_admin);
    }
    std::cout << line << '\n';
}

void print_table(vestra::DeviceTables& tables, std::uint8_t table) {
    const auto description = tables.getTableDescription(table);
    for (unsigned row = 1; row <= description.getRowCount(); ++row) {
        print_table_row(tables, table, static_cast<std::uint16_t>(row));
    }
}

// The numbers to dump: all of 1..count when absent, else the one given.
std::vector<unsigned> selection(std::int64_t given, unsigned count) {
    if (given >= 0) return {static_cast<unsigned>(given)};
    std::vector<unsigned> all;
    for (unsigned n = 1; n <= count; ++n) all.push_back(n);
    return all;
}

// Codes of a refused write that a restore goes on after: incorrect parameters, invalid password,
// a field that cannot be edited.
bool restore_goes_on_after(std::int32_t code) { return code == 51 || code == 79 || code == 122; }

// Why the device's address fields cannot take the line's numbers (checked in the order field,
// row, table); nullopt when they can.
std::optional<std::string> restore_numbers_problem(const parsed_dump_line& line) {
    const char* bad = line.field > 255   ? "field"
                      : line.row > 65535 ? "row"
                      : line.table > 255 ? "table"
                                         : nullptr;
    if (bad == nullptr) return std::nullopt;
    return vestra::formatMessage(invalid_property_message, vestra::getLanguage(), bad);
}

// A value is written in cp1251: one that has no exact form there would be written cut or changed.
bool has_exact_cp1251_form(const std::string& value) {
    const auto converted = vestra::utf8ToCp1251(value);
    return converted && vestra::cp1251ToUtf8(*converted) == value;
}

// The lines of a dump, all read and checked before the first is written: a file with a line that
// cannot be restored as it stands writes nothing. Answers the lines to write, or the code that
// refuses the file (its reason on standard error).
std::variant<std::vector<parsed_dump_line>, std::int32_t> read_restore_lines(std::istream& in) {
    std::vector<parsed_dump_line> lines;
    std::string text;
    for (std::size_t number = 1; std::getline(in, text); ++number) {
        parsed_dump_line line = parse_dump_line(text);
        if (line.kind == parsed_dump_line::skipped) continue;
        const auto refuse = [&] {
            std::cerr << "restore-tables: line " << number
                      << " refuses the input; nothing written\n";
            return vestra::OutOfRangeException::kCode;
        };
        if (line.kind == parsed_dump_line::invalid || !has_exact_cp1251_form(line.value)) {
            std::cerr << "invalid tables import line: " << text << '\n';
            return refuse();
        }
        if (const auto problem = restore_numbers_problem(line)) {
            std::cerr << "table.field.row: " << line.table << '.' << line.field << '.' << line.row
                      << '\t' << *problem << "\nfatal error\n";
            return refuse();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::int32_t cmd_read(std::string_view args, std::string_view) {
    const table_address address = parse_table_spec(args);
    try {
        auto& tables = console_tables();
        const std::uint8_t table = device_table_number(address.table);
        if (address.field < 0 && address.row > 0) {
            print_table_row(tables, table, device_row_number(address.row));
        } else if (address.row < 0) {
            print_table(tables, table);
        } else {
            // A field, or row 0 with the field absent: one value.
            std::cout << tables.readTableString(table, device_row_number(address.row),
                                                device_field_number(address.field), sys_admin)
                      << '\n';
        }
        return 0;
    } catch (const vestra::Exception& e) {
        return e.code();
    }
}

std::int32_t cmd_write(std::string_view args, std::string_view params) {
    const table_address address = parse_table_spec(args);
    try {
        console_tables().writeTableString(
            device_table_number(address.table), device_row_number(address.row),
            device_field_number(address.field), std::string{params}, sys_admin);
        return 0;
    } catch (const vestra::Exception& e) {
        return e.code();
    }
}

std::int32_t cmd_save_tables(std::string_view args, std::string_view) {
    const table_address address = parse_table_spec(args);
    std::int32_t result = 0;
    try {
        auto& tables = console_tables();
        const unsigned table_count = tables.getTableCount();
        if (address.table < 0) std::cout << table_dump_header << '\n';
        const auto table_numbers = address.table < 0
                                       ? selection(-1, table_count)
                                       : std::vector<unsigned>{device_table_number(address.table)};
        for (const unsigned number : table_numbers) {
            const auto table = tables.getTableDescription(static_cast<std::uint8_t>(number));
            const auto rows = address.row < 0
                                  ? selection(-1, table.getRowCount())
                                  : std::vector<unsigned>{device_row_number(address.row)};
            const auto fields = address.field < 0
                                    ? selection(-1, table.getFieldCount())
                                    : std::vector<unsigned>{device_field_number(address.field)};
            for (const unsigned row : rows) {
                for (const unsigned field : fields) {
                    const auto& description = tables.getFieldDescription(
                        table.getNumber(), static_cast<std::uint8_t>(field));
                    dump_field line{
                        table.getNumber(),
                        static_cast<std::uint16_t>(row),
                        static_cast<std::uint8_t>(field),
                        description.getSize(),
                        description.getType(),
                        description.getMin(),
                        description.getMax(),
                        description.getName(),
                        tables.readTableString(table.getNumber(), static_cast<std::uint16_t>(row),
                                               static_cast<std::uint8_t>(field), sys_admin)};
                    // A line that would not read back the same is left out and reported; the
                    // dump goes on and the command fails at its end.
                    if (const auto problem = dump_line_problem(line)) {
                        std::cerr << "table.row.field: " << number << '.' << row << '.' << field
                                  << '\t' << *problem << "; not saved\n";
                        result = vestra::OutOfRangeException::kCode;
                        continue;
                    }
                    std::cout << format_dump_line(line) << '\n';
                }
            }
        }
    } catch (const vestra::Exception& e) {
        return e.code();
    }
    return result;
}

std::int32_t cmd_restore_tables(std::string_view, std::string_view) {
    auto read = read_restore_lines(std::cin);
    if (const auto* refused = std::get_if<std::int32_t>(&read)) return *refused;
    // Later writes clear the device's last error: a failure is described by its own code.
    const auto failed = [](vestra::CommandResult result) {
        return result_from(result_origin::earlier_command, result.code, result.maker);
    };
    std::size_t refused = 0;
    vestra::CommandResult first_refused;
    for (const auto& line : std::get<std::vector<parsed_dump_line>>(read)) {
        try {
            console_tables().writeTableString(
                static_cast<std::uint8_t>(line.table), static_cast<std::uint16_t>(line.row),
                static_cast<std::uint8_t>(line.field), line.value, sys_admin);
        } catch (const vestra::Exception& e) {
            std::cerr << "table.field.row: " << line.table << '.' << line.field << '.' << line.row
                      << '\t' << e.what() << '\n';
            if (!restore_goes_on_after(e.code())) {
                std::cerr << "fatal error\n";
                return failed(e.result());
            }
            if (refused++ == 0) first_refused = e.result();
        }
    }
    // A restore in which the device refused writes never reads as success.
    if (refused > 0) {
        std::cerr << "restore-tables: " << refused << (refused == 1 ? " line" : " lines")
                  << " refused\n";
        return failed(first_refused);
    }
    return 0;
}

}  // namespace deskrun

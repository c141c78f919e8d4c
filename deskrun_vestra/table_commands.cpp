// The table rows: read, write, save-tables and restore-tables. Every access acts for the system
// administrator (user type 30), under the device context's administrator password.
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "commands/device_context.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/table_address.hpp"
#include "deskrun_vestra/table_dump.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/table_backup.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"

namespace deskrun {
namespace {

constexpr std::uint8_t sys_admin = vestra::DeviceContext::kSysAdmin;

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

// A number of a dotted address as a backup selection takes it: none when absent.
std::optional<std::uint32_t> selected(std::int64_t number) {
    if (number < 0) return std::nullopt;
    return static_cast<std::uint32_t>(number);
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
        const auto refuse = [&]() -> std::int32_t {
            std::cerr << "restore-tables: line " << number
                      << " refuses the input; nothing written\n";
            return vestra::result::kOutOfRange;
        };
        if (line.kind == parsed_dump_line::invalid || !has_exact_cp1251_form(line.value)) {
            std::cerr << "invalid tables import line: " << text << '\n';
            return refuse();
        }
        try {
            vestra::checkDumpLineAddress(line);
        } catch (const vestra::OutOfRangeException& e) {
            std::cerr << "table.field.row: " << line.table << '.' << line.field << '.' << line.row
                      << '\t' << e.what() << "\nfatal error\n";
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
    try {
        auto& tables = console_tables();
        // The count before the header: a device that cannot tell it prints nothing.
        tables.getTableCount();
        if (address.table < 0) std::cout << table_dump_header << '\n';
        // A line that would not read back the same is left out and reported; the dump goes on
        // and the command fails at its end.
        const std::size_t left_out = vestra::backUpTables(
            tables, {selected(address.table), selected(address.row), selected(address.field)},
            [](std::string_view line) { std::cout << line << '\n'; },
            [](const dump_field& field, const std::string& problem) {
                std::cerr << "table.row.field: " << unsigned{field.table} << '.' << field.row << '.'
                          << unsigned{field.field} << '\t' << problem << "; not saved\n";
            });
        return left_out > 0 ? vestra::result::kOutOfRange : 0;
    } catch (const vestra::Exception& e) {
        return e.code();
    }
}

std::int32_t cmd_restore_tables(std::string_view, std::string_view) {
    auto read = read_restore_lines(std::cin);
    if (const auto* refused = std::get_if<std::int32_t>(&read)) return *refused;
    // Later writes clear the device's last error: a failure is described by its own code.
    const auto failed = [](vestra::CommandResult result) {
        return result_from(result_origin::earlier_command, result.code, result.maker);
    };
    std::optional<vestra::CommandResult> first_refused;
    try {
        const std::size_t refused = vestra::restoreTables(
            console_tables(), std::get<std::vector<parsed_dump_line>>(read),
            [&](const parsed_dump_line& line, const vestra::Exception& e, bool goes_on) {
                std::cerr << "table.field.row: " << line.table << '.' << line.field << '.'
                          << line.row << '\t' << e.what() << '\n';
                if (!goes_on) {
                    std::cerr << "fatal error\n";
                } else if (!first_refused) {
                    first_refused = e.result();
                }
            });
        // A restore in which the device refused writes never reads as success.
        if (refused > 0) {
            std::cerr << "restore-tables: " << refused << (refused == 1 ? " line" : " lines")
                      << " refused\n";
            return failed(*first_refused);
        }
    } catch (const vestra::Exception& e) {
        return failed(e.result());
    }
    return 0;
}

}  // namespace deskrun

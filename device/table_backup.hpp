#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/table_dump_line.hpp"

// A backup of the device's settings tables as dump lines, and the restore that writes them back.
// The console's save-tables and restore-tables and the classic interface's table file run through
// here; each writes its own header line, reads and writes its own file and reports in its own
// words. Every read and write acts for the system administrator.
namespace vestra {

class DeviceTables;
class Exception;

// The numbers of a table, row and field as the device takes them: a table or field above 255, a
// row above 65535 throws OutOfRangeException (-9) "Invalid property table" (row, field) in the
// process language, instead of reaching the device cut to its low bits.
std::uint8_t deviceTableNumber(std::uint32_t table);
std::uint16_t deviceRowNumber(std::uint32_t row);
std::uint8_t deviceFieldNumber(std::uint32_t field);

// What a backup walks: all tables, rows and fields, or the one number given of each.
struct TableSelection {
    std::optional<std::uint32_t> table;
    std::optional<std::uint32_t> row;
    std::optional<std::uint32_t> field;
};

// A field that a backup leaves out, and why (dump_line_problem).
using LeftOutField = std::function<void(const dump_field& field, const std::string& problem)>;

// Walks the selected fields in the order table, row, field after asking for the table count, and
// hands the dump line of each to `save`. A field whose line would not read back the same goes to
// `leaveOut` instead, and the walk goes on. A given number is checked as the device takes it
// when the walk reaches it. Answers the number of fields left out; a refusal by the device
// throws and ends the walk.
std::size_t backUpTables(DeviceTables& tables, const TableSelection& selection,
                         const std::function<void(std::string_view line)>& save,
                         const LeftOutField& leaveOut);

// Refusals a restore goes on after, met on a device that differs from the one saved: a field the
// device does not let change (122), a value it rejects (51), a field behind another password (79).
bool restoreGoesOnAfter(std::int32_t code);

// A dump line's numbers as the device takes them, checked in the order field, row, table.
void checkDumpLineAddress(const parsed_dump_line& line);

// A refused line of a restore, and whether the restore goes on after it.
using RefusedLine =
    std::function<void(const parsed_dump_line& line, const Exception& refusal, bool goesOn)>;

// Writes the lines in order, each after checkDumpLineAddress. Each refusal goes to `refused`;
// one that restoreGoesOnAfter does not name is then thrown again, ending the restore. Answers the
// number of lines refused.
std::size_t restoreTables(DeviceTables& tables, const std::vector<parsed_dump_line>& lines,
                          const RefusedLine& refused);

}  // namespace vestra

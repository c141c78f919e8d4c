/*
 * Copies settings tables out of a device as text lines and writes parsed lines back. The backup
 * asks the device for table, row and field counts, reads each selected field, and passes its line
 * to `save` or, if it would not read back the same, to `leaveOut`. The restore takes lines already
 * parsed, checks their numbers before narrowing them, and lets restoreGoesOnAfter decide whether a
 * refusal ends the run. Both report through callbacks while they work, so lines handled before an
 * exception have already been saved or written.
 */
#include "device/table_backup.hpp"

#include "commands/device_context.hpp"
#include "device/device_tables.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/value_ranges.hpp"

namespace vestra {
namespace {

constexpr std::uint8_t kSysAdmin = DeviceContext::kSysAdmin;

// Checks before narrowing: table 256 cast straight to one byte would become table 0, so it throws
// instead.
template <class Number>
Number deviceNumber(std::uint32_t value, std::uint32_t limit, std::string_view name) {
    if (value > limit) throwInvalidProperty(name);
    return static_cast<Number>(value);
}

// The numbers one level of the walk takes: the one given, or all from 1 to `count`.
struct NumberRange {
    // The default range is empty, as first lies above last.
    unsigned first = 1;
    unsigned last = 0;
};

// A count of 0 gives 1 to 0, so the caller's loop does not run. A given number is not compared
// with `count`, only passed through `check`, which may throw.
template <class Check>
NumberRange walkedNumbers(const std::optional<std::uint32_t>& given, unsigned count, Check check) {
    if (!given) return {1, count};
    const unsigned number = check(*given);
    return {number, number};
}

}  // namespace

std::uint8_t deviceTableNumber(std::uint32_t table) {
    return deviceNumber<std::uint8_t>(table, 0xFF, "table");
}

std::uint16_t deviceRowNumber(std::uint32_t row) {
    return deviceNumber<std::uint16_t>(row, 0xFFFF, "row");
}

std::uint8_t deviceFieldNumber(std::uint32_t field) {
    return deviceNumber<std::uint8_t>(field, 0xFF, "field");
}

std::size_t backUpTables(DeviceTables& tables, const TableSelection& selection,
                         const std::function<void(std::string_view line)>& save,
                         const LeftOutField& leaveOut) {
    std::size_t leftOut = 0;
    const NumberRange tableNumbers =
        walkedNumbers(selection.table, tables.getTableCount(), deviceTableNumber);
    // The counters are wider than the numbers they stand for. A one-byte counter would wrap from
    // 255 to 0 and never pass a last table of 255; the row loop has the same limit at 65535.
    for (unsigned t = tableNumbers.first; t <= tableNumbers.last; ++t) {
        const TableDescription table = tables.getTableDescription(static_cast<std::uint8_t>(t));
        // The row and field given are checked only now, after the table's description has been
        // fetched, and again for each table walked.
        const NumberRange rows = walkedNumbers(selection.row, table.getRowCount(), deviceRowNumber);
        const NumberRange fields =
            walkedNumbers(selection.field, table.getFieldCount(), deviceFieldNumber);
        for (unsigned r = rows.first; r <= rows.last; ++r) {
            for (unsigned f = fields.first; f <= fields.last; ++f) {
                const auto tableNumber = table.getNumber();
                const auto row = static_cast<std::uint16_t>(r);
                const auto fieldNumber = static_cast<std::uint8_t>(f);
                const FieldDescription& field =
                    tables.getFieldDescription(tableNumber, fieldNumber);
                const dump_field line{
                    tableNumber,
                    row,
                    fieldNumber,
                    field.getSize(),
                    field.getType(),
                    field.getMin(),
                    field.getMax(),
                    field.getName(),
                    tables.readTableString(tableNumber, row, fieldNumber, kSysAdmin)};
                // Tested after the value is read, since the value itself can be what spoils the
                // line.
                if (const auto problem = dump_line_problem(line)) {
                    ++leftOut;
                    leaveOut(line, *problem);
                    continue;
                }
                save(format_dump_line(line));
            }
        }
    }
    return leftOut;
}

bool restoreGoesOnAfter(std::int32_t code) {
    return code == result::kFieldNotEditable || code == result::kIncorrectParameters ||
           code == result::kInvalidPassword;
}

// Called for the exceptions alone; the narrowed results are dropped. With several numbers out of
// range, the field is the one reported.
void checkDumpLineAddress(const parsed_dump_line& line) {
    deviceFieldNumber(line.field);
    deviceRowNumber(line.row);
    deviceTableNumber(line.table);
}

// The kind of a line is not looked at, so callers pass entries only.
std::size_t restoreTables(DeviceTables& tables, const std::vector<parsed_dump_line>& lines,
                          const RefusedLine& refused) {
    std::size_t refusals = 0;
    for (const parsed_dump_line& line : lines) {
        try {
            // Inside the try, so that a number out of range is reported to `refused` like a
            // refusal by the device. It also makes the casts below lossless.
            checkDumpLineAddress(line);
            tables.writeTableString(static_cast<std::uint8_t>(line.table),
                                    static_cast<std::uint16_t>(line.row),
                                    static_cast<std::uint8_t>(line.field), line.value, kSysAdmin);
        } catch (const Exception& refusal) {
            const bool goesOn = restoreGoesOnAfter(refusal.code());
            ++refusals;
            refused(line, refusal, goesOn);
            // Rethrows the original exception with its own type. The count is then not returned,
            // but `refused` has already seen this line.
            if (!goesOn) throw;
        }
    }
    return refusals;
}

}  // namespace vestra

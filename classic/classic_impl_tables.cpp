// Device tables: one field at a time, their structures, and the table file that copies them all.
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/table_dump_line.hpp"
#include "linkwork/client_file_reader.hpp"
#include "linkwork/client_file_writer.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

constexpr std::uint8_t kSysAdmin = DeviceContext::kSysAdmin;
constexpr std::int32_t kUnknownError = -8;

// The table file's first line, as other tools that read the file expect it.
constexpr std::string_view kTableFileHeader =
    "// ???????,??????,????,??????,???,???,????,'???????\? ???\?','???????\?'";
// Larger than any device's full set of tables.
constexpr std::uint64_t kMaxTableFileSize = 64 * 1024 * 1024;

// Refusals a restore meets on a device that differs from the one saved: a field the device does
// not let change (122), a value it rejects (51), a field behind another password (79).
bool importGoesOnAfter(std::int32_t code) { return code == 122 || code == 51 || code == 79; }

// A step on the table file; its failure is the driver's unknown error, the text naming the path
// and the reason.
template <typename Step>
auto onTableFile(Step step) {
    try {
        return step();
    } catch (const linkwork::ClientFileError& error) {
        throw BadCommandResultException(kUnknownError, error.what());
    }
}

// The file holds the operators' passwords of table 2 in clear, so only its owner may read it;
// it takes the target's name only once complete.
using File = std::unique_ptr<linkwork::ClientFileWriter>;

File createTableFile(const std::string& path) {
    return onTableFile([&] { return std::make_unique<linkwork::ClientFileWriter>(path); });
}

void writeLine(linkwork::ClientFileWriter* file, const std::string&, std::string_view line) {
    onTableFile([&] {
        file->write(line);
        file->write("\n");
    });
}

void closeTableFile(File file, const std::string&) {
    onTableFile([&] { file->commit(); });
}

std::string readTableFile(const std::string& path) {
    return onTableFile([&] {
        linkwork::ClientFileReader file(path, kMaxTableFileSize);
        const std::vector<std::uint8_t> bytes = file.read(file.size());
        return std::string(bytes.begin(), bytes.end());
    });
}

void checkImportAddress(const parsed_dump_line& line) {
    if (line.field > 0xFF) throwOutOfRange("field");
    if (line.row > 0xFFFF) throwOutOfRange("row");
    if (line.table > 0xFF) throwOutOfRange("table");
}

}  // namespace

// The field's description decides which value property is used; the numbers are checked in
// the order a client meets their refusals: field, table, then the address of the value.
void classic_interface::Impl::ReadTable() {
    auto& tables = device->getTables();
    const std::uint8_t fieldNumber = asUint8(FieldNumber);
    const FieldDescription& field = tables.getFieldDescription(asUint8(TableNumber), fieldNumber);
    const std::uint16_t row = asUint16(RowNumber);
    const std::uint8_t table = asUint8(TableNumber);
    if (field.isText()) {
        ValueOfFieldString.set(tables.readTableString(table, row, fieldNumber, kSysAdmin));
    } else {
        // 4-byte fields keep all their 32 bits through the signed property.
        ValueOfFieldInteger.set(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(tables.readTableInt(table, row, fieldNumber, kSysAdmin))));
    }
}

void classic_interface::Impl::WriteTable() {
    auto& tables = device->getTables();
    const std::uint8_t fieldNumber = asUint8(FieldNumber);
    const FieldDescription& field = tables.getFieldDescription(asUint8(TableNumber), fieldNumber);
    if (field.isText()) {
        const std::string value = ValueOfFieldString.get();
        const std::uint16_t row = asUint16(RowNumber);
        tables.writeTableString(asUint8(TableNumber), row, fieldNumber, value, kSysAdmin);
    } else {
        const auto value = static_cast<std::uint32_t>(ValueOfFieldInteger.get());
        const std::uint16_t row = asUint16(RowNumber);
        tables.writeTableInt(asUint8(TableNumber), row, fieldNumber, value, kSysAdmin);
    }
}

void classic_interface::Impl::GetTableStruct() {
    const TableDescription table = device->getTables().getTableDescription(asUint8(TableNumber));
    TableName.set(table.getName());
    RowNumber.set(table.getRowCount());
    FieldNumber.set(table.getFieldCount());
}

void classic_interface::Impl::GetFieldStruct() {
    const std::uint8_t fieldNumber = asUint8(FieldNumber);
    const FieldDescription& field =
        device->getTables().getFieldDescription(asUint8(TableNumber), fieldNumber);
    FieldName.set(field.getName());
    FieldType.set(field.isText());
    FieldSize.set(field.getSize());
    MINValueOfField.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(field.getMin())));
    MAXValueOfField.set(static_cast<std::int32_t>(static_cast<std::uint32_t>(field.getMax())));
}

void classic_interface::Impl::InitTable() { checkResult(device->getNative().initTables()); }

void classic_interface::Impl::ExportTables() {
    auto& tables = device->getTables();
    const std::uint8_t tableCount = tables.getTableCount();
    const std::string path = FileName.get();
    File file = createTableFile(path);
    writeLine(file.get(), path, kTableFileHeader);
    std::size_t skipped = 0;
    for (unsigned t = 1; t <= tableCount; ++t) {
        const TableDescription table = tables.getTableDescription(static_cast<std::uint8_t>(t));
        for (unsigned r = 1; r <= table.getRowCount(); ++r) {
            for (unsigned f = 1; f <= table.getFieldCount(); ++f) {
                const auto tableNumber = static_cast<std::uint8_t>(t);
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
                // Such a field would not read back the same: it is left out, and the backup
                // as a whole is not reported as complete.
                if (const auto problem = dump_line_problem(line)) {
                    logger->warn("table.row.field: {}.{}.{}: {}; not saved", t, r, f, *problem);
                    ++skipped;
                    continue;
                }
                writeLine(file.get(), path, format_dump_line(line));
            }
        }
    }
    closeTableFile(std::move(file), path);
    if (skipped > 0) {
        throw BadCommandResultException(
            kUnknownError, fmt::format("{}: {} fields could not be saved", path, skipped));
    }
}

void classic_interface::Impl::ImportTables() {
    const std::string path = FileName.get();
    const std::string text = readTableFile(path);
    auto& tables = device->getTables();
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view content{text.data() + start, end - start};
        start = end + 1;
        ++lineNumber;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);

        const parsed_dump_line line = parse_dump_line(content);
        if (line.kind == parsed_dump_line::skipped) continue;
        if (line.kind == parsed_dump_line::invalid) {
            throw BadCommandResultException(
                kUnknownError,
                fmt::format("{}: line {}: not a table field line", path, lineNumber));
        }
        try {
            checkImportAddress(line);
            tables.writeTableString(static_cast<std::uint8_t>(line.table),
                                    static_cast<std::uint16_t>(line.row),
                                    static_cast<std::uint8_t>(line.field), line.value, kSysAdmin);
        } catch (const Exception& error) {
            if (importGoesOnAfter(error.code())) {
                logger->warn("table.field.row: {}.{}.{}: {}", line.table, line.field, line.row,
                             error.what());
                continue;
            }
            logger->error("table.field.row: {}.{}.{}: {}", line.table, line.field, line.row,
                          error.what());
            throw;
        }
    }
}

}  // namespace vestra

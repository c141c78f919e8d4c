// Device tables: one field at a time, their structures, and the table file that copies them all.
#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/secret_fields.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/table_backup.hpp"
#include "device/table_dump_line.hpp"
#include "linkwork/client_file_reader.hpp"
#include "linkwork/client_file_writer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

constexpr std::uint8_t kSysAdmin = DeviceContext::kSysAdmin;

// The table file's first line, as other tools that read the file expect it.
constexpr std::string_view kTableFileHeader =
    "// ???????,??????,????,??????,???,???,????,'???????\? ???\?','???????\?'";
// Larger than any device's full set of tables.
constexpr std::uint64_t kMaxTableFileSize = 64 * 1024 * 1024;

// A step on the table file; its failure is the driver's unknown error, the text naming the path
// and the reason.
template <typename Step>
auto onTableFile(Step step) {
    try {
        return step();
    } catch (const linkwork::ClientFileError& error) {
        throw BadCommandResultException(result::kUnknownError, error.what());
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

}  // namespace

// The field's description decides which value property is used; the numbers are checked in
// the order a client meets their refusals: field, table, then the address of the value.
void classic_interface::Impl::ReadTable() {
    auto& tables = device->getTables();
    const std::uint8_t fieldNumber = asUint8(FieldNumber);
    const FieldDescription& field = tables.getFieldDescription(asUint8(TableNumber), fieldNumber);
    const std::uint16_t row = asUint16(RowNumber);
    const std::uint8_t table = asUint8(TableNumber);
    tableValueReadFromPasswordField = isPasswordField(table, fieldNumber);
    if (field.isText()) {
        ValueOfFieldString.set(tables.readTableString(table, row, fieldNumber, kSysAdmin));
    } else {
        // 4-byte fields keep all their 32 bits through the signed property.
        ValueOfFieldInteger.set(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(tables.readTableInt(table, row, fieldNumber, kSysAdmin))));
    }
}

bool classic_interface::Impl::tableValueIsSecret() const {
    return tableValueReadFromPasswordField || isPasswordField(TableNumber.get(), FieldNumber.get());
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
    // Asked before the file is made: a device that cannot tell its tables leaves the file as it
    // was. The walk then finds the count known.
    tables.getTableCount();
    const std::string path = FileName.get();
    File file = createTableFile(path);
    writeLine(file.get(), path, kTableFileHeader);
    // A field that would not read back the same is left out, and the backup as a whole is not
    // reported as complete.
    const std::size_t skipped = backUpTables(
        tables, {}, [&](std::string_view line) { writeLine(file.get(), path, line); },
        [&](const dump_field& field, const std::string& problem) {
            logger->warn("table.row.field: {}.{}.{}: {}; not saved", field.table, field.row,
                         field.field, problem);
        });
    closeTableFile(std::move(file), path);
    if (skipped > 0) {
        throw BadCommandResultException(
            result::kUnknownError, fmt::format("{}: {} fields could not be saved", path, skipped));
    }
}

void classic_interface::Impl::ImportTables() {
    const std::string path = FileName.get();
    const std::string text = readTableFile(path);
    // The lines before the first that is no table field line are restored, then the file fails.
    std::vector<parsed_dump_line> lines;
    std::optional<std::size_t> invalidLine;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view content{text.data() + start, end - start};
        start = end + 1;
        ++lineNumber;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);

        parsed_dump_line line = parse_dump_line(content);
        if (line.kind == parsed_dump_line::skipped) continue;
        if (line.kind == parsed_dump_line::invalid) {
            invalidLine = lineNumber;
            break;
        }
        lines.push_back(std::move(line));
    }
    restoreTables(device->getTables(), lines,
                  [&](const parsed_dump_line& line, const Exception& error, bool goesOn) {
                      if (goesOn) {
                          logger->warn("table.field.row: {}.{}.{}: {}", line.table, line.field,
                                       line.row, error.what());
                      } else {
                          logger->error("table.field.row: {}.{}.{}: {}", line.table, line.field,
                                        line.row, error.what());
                      }
                  });
    if (invalidLine) {
        throw BadCommandResultException(
            result::kUnknownError,
            fmt::format("{}: line {}: not a table field line", path, *invalidLine));
    }
}

}  // namespace vestra

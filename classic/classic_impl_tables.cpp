// Device tables: one field at a time, their structures, and the table file that copies them all.
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/table_backup.hpp"
#include "device/table_dump_line.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

constexpr std::uint8_t kSysAdmin = DeviceContext::kSysAdmin;

// The table file's first line, as other tools that read the file expect it.
constexpr std::string_view kTableFileHeader =
    "// ???????,??????,????,??????,???,???,????,'???????\? ???\?','???????\?'";
// Larger than any device's full set of tables.
constexpr off_t kMaxTableFileSize = 64 * 1024 * 1024;

[[noreturn]] void throwFileError(const std::string& path, std::string_view problem) {
    throw BadCommandResultException(result::kUnknownError, fmt::format("{}: {}", path, problem));
}

[[noreturn]] void throwSystemError(const std::string& path, const char* what, int error) {
    throwFileError(path, fmt::format("{}: {}", what, std::strerror(error)));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file holds the operators' passwords of table 2 in clear, so only its owner may read it.
// A FIFO or a device is refused rather than waited on.
File createTableFile(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) throwSystemError(path, "cannot create", errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throwFileError(path, "not a regular file");
    }
    if (::fchmod(fd, 0600) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        const int error = errno;
        ::close(fd);
        throwSystemError(path, "cannot create", error);
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        throwSystemError(path, "cannot create", error);
    }
    return File{file};
}

void writeLine(std::FILE* file, const std::string& path, std::string_view line) {
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
        std::fputc('\n', file) == EOF) {
        throwSystemError(path, "cannot write", errno);
    }
}

void closeTableFile(File file, const std::string& path) {
    if (std::fflush(file.get()) != 0) throwSystemError(path, "cannot write", errno);
    if (std::fclose(file.release()) != 0) throwSystemError(path, "cannot write", errno);
}

std::string readTableFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throwSystemError(path, "cannot open", errno);
    File file{::fdopen(fd, "r")};
    if (!file) {
        const int error = errno;
        ::close(fd);
        throwSystemError(path, "cannot open", error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throwFileError(path, "not a regular file");
    }
    if (info.st_size > kMaxTableFileSize) {
        throwFileError(path, fmt::format("file too large: {} bytes, at most {}", info.st_size,
                                         kMaxTableFileSize));
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    const std::size_t read = std::fread(text.data(), 1, text.size(), file.get());
    if (std::ferror(file.get())) throwSystemError(path, "cannot read", errno);
    text.resize(read);
    return text;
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

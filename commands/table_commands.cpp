/*
 * Writes and reads single table cells, decodes the descriptions of tables and their fields, and
 * converts host time points to the device's three-byte dates and times. A cell's type and size
 * come from the caller and are not looked up here. WriteTableCommand checks its value against that
 * size before it writes anything. ReadTableCommand needs them again for the answer, so the object
 * that built the request must also decode the reply. Numbers travel low byte first.
 */
#include "commands/table_commands.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "commands/secret_fields.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

constexpr std::size_t kTableNameSize = 40;
constexpr std::uint32_t kNumberBytes = sizeof(std::uint32_t);

// Table (1 byte), row (2), field (1): where 0x1E and 0x1F write or read.
void writeTableAddress(ByteStream& stream, std::uint8_t table, std::uint16_t row,
                       std::uint8_t field) {
    stream.writeUint(table, 1);
    stream.writeUint(row, 2);
    stream.writeUint(field, 1);
}

// Tells whether limits follow the field's description. The type has to be tested as well as the
// size, since a text field may also be 1, 2 or 4 bytes long.
bool isRangedNumberField(std::uint8_t type, std::uint8_t size) {
    return type != TableFieldStructureFields::kTextType && (size == 1 || size == 2 || size == 4);
}

std::tm localFields(std::chrono::system_clock::time_point when) {
    // Floor rounds towards the past even before 1970: half a second before the epoch becomes -1,
    // not 0.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
    std::tm local{};
    // Fills the caller's own struct, unlike localtime with its shared one, so threads do not
    // overwrite each other's result. Null means the year cannot be represented.
    if (localtime_r(&seconds, &local) == nullptr) {
        throw OutOfRangeException(fmt::format("time {} has no local date", seconds));
    }
    return local;
}

}  // namespace

bool TableStructureFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                      TableStructureFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readTextField(stream, r.name, kTableNameSize);
    readField(stream, r.rowCount);
    readField(stream, r.fieldCount);
    return true;
}

bool TableFieldStructureFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                           TableFieldStructureFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readTextField(stream, r.name, kTableNameSize);
    readField(stream, r.type);
    readField(stream, r.size);
    // Each limit is as wide as the field itself, so a 2-byte number adds four bytes here. For
    // other fields nothing more is read and the limits keep their values.
    if (isRangedNumberField(r.type, r.size)) {
        readField(stream, r.minValue, r.size);
        readField(stream, r.maxValue, r.size);
    }
    return true;
}

WriteTableCommand::WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                                     std::uint8_t field, std::string text, std::uint32_t size)
    : WriteTableCommand(password, TableAddress{table, row, field}, false, std::move(text), 0,
                        size) {}

WriteTableCommand::WriteTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                                     std::uint8_t field, std::uint32_t number, std::uint32_t size)
    : WriteTableCommand(password, TableAddress{table, row, field}, true, {}, number, size) {}

// Both public constructors end here. isNumber decides which of text and number counts; the other
// is left empty or 0 and serialize ignores it.
WriteTableCommand::WriteTableCommand(std::uint32_t password, const TableAddress& address,
                                     bool isNumber, std::string text, std::uint32_t number,
                                     std::uint32_t size)
    : PasswordCommand(kCode, password),
      isNumber(isNumber),
      table(address.table),
      row(address.row),
      field(address.field),
      text(std::move(text)),
      number(number),
      size(size) {}

void WriteTableCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    // Checked before anything is written, so a refused value leaves no half request behind.
    if (size > kMaxValueSize) {
        throw OutOfRangeException(
            fmt::format("table field size {} exceeds {} bytes", size, kMaxValueSize));
    }
    // For one byte, 255 >> 8 is 0 and passes, while 300 >> 8 is 1 and throws. Size 0 admits only
    // the number 0. From four bytes up any 32-bit number fits, and skipping the test there also
    // keeps the shift below 64 bits.
    if (isNumber && size < kNumberBytes && (std::uint64_t{number} >> (8 * size)) != 0) {
        throw OutOfRangeException(
            fmt::format("value {} does not fit a {}-byte table field", number, size));
    }
    if (!isNumber && text.size() > size) {
        throw OutOfRangeException(
            fmt::format("text of {} bytes does not fit a {}-byte table field", text.size(), size));
    }
    PasswordCommand::serialize(stream, info);
    writeTableAddress(stream, table, row, field);
    if (isNumber) {
        // Low byte first, with zeros above the fourth byte: 300 in two bytes is 2C 01, in six
        // bytes 2C 01 00 00 00 00. The kNumberBytes bound also prevents a shift by 32 or more,
        // which is undefined for this type.
        std::vector<std::uint8_t> value(size, 0);
        for (std::uint32_t i = 0; i < size && i < kNumberBytes; ++i) {
            value[i] = static_cast<std::uint8_t>(number >> (8 * i));
        }
        stream.write(value);
    } else {
        stream.setStringSize(StringSize(size));
        stream.writeString(text);
    }
}

void WriteTableCommand::appendSecretSpans(std::vector<SecretSpan>& spans) const {
    PasswordCommand::appendSecretSpans(spans);
    // Table and field alone decide; the row plays no part, so the field is masked in each row.
    if (isPasswordField(table, field)) {
        // The offset has to agree with what serialize writes before the value. The minimum bounds
        // the span even for a size that serialize would refuse.
        spans.push_back({kTableValueOffset, std::min(size, kMaxValueSize)});
    }
}

ReadTableCommand::ReadTableCommand(std::uint32_t password, std::uint8_t table, std::uint16_t row,
                                   std::uint8_t field, bool isNumber, std::uint32_t size)
    : PasswordCommand(kCode, password),
      table(table),
      row(row),
      field(field),
      size(size),
      isNumber(isNumber) {}

void ReadTableCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    PasswordCommand::serialize(stream, info);
    writeTableAddress(stream, table, row, field);
}

void ReadTableCommand::appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const {
    // The mask covers the answer's fields as a whole, whatever size the caller gave.
    if (isPasswordField(table, field)) spans.push_back(SecretSpan::answerFieldsOf(code));
}

ReadTableCommand::Fields ReadTableCommand::readResponse(ByteStream& stream) const {
    Fields r;
    // Set before the result is examined, so a failed answer also reports the kind and size that
    // were asked for.
    r.isString = !isNumber;
    r.size = size;
    if (!BaseResponse::fillFields(stream, code, r)) return r;
    if (isNumber) {
        // All size bytes are consumed, including those beyond the fourth. Bytes 2C 01 give 0x2C |
        // 0x01 << 8 = 300.
        for (std::uint32_t i = 0; i < size; ++i) {
            std::uint8_t byte = 0;
            stream.read(&byte, 1);
            // The answer's number holds 32 bits: a wider field gives its low four bytes.
            if (i < kNumberBytes) r.number |= static_cast<std::uint32_t>(byte) << (8 * i);
        }
        return r;
    }
    // The device may end a text early with a zero byte or with the answer itself.
    const auto& bytes = stream.buffer();
    // available() has to be tested before the buffer is indexed, or the last step would look past
    // the end. For size 8, the bytes 41 42 00 give "AB" and the zero byte stays unread.
    while (r.text.size() < size && stream.available() > 0 && bytes[stream.readPosition()] != 0) {
        r.text += static_cast<char>(bytes[stream.readPosition()]);
        stream.setReadPosition(stream.readPosition() + 1);
    }
    return r;
}

std::array<std::uint8_t, 3> localDeviceDate(std::chrono::system_clock::time_point when) {
    const std::tm local = localFields(when);
    const long year = 1900L + local.tm_year;
    // The year travels as one byte counted from 2000, so 2255 is the last that fits.
    if (year < 2000 || year > 2255) {
        throw OutOfRangeException(
            fmt::format("year {} cannot be set on the device (2000 to 2255)", year));
    }
    // tm_mon counts from 0, hence the added 1: 31 December 2024 becomes {31, 12, 24}.
    return {static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>(year - 2000)};
}

// Local hour, minute and second, so 14:05:09 becomes {14, 5, 9}. No year check is made, as the
// date is not part of the result.
std::array<std::uint8_t, 3> localDeviceTime(std::chrono::system_clock::time_point when) {
    const std::tm local = localFields(when);
    return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec)};
}

}  // namespace vestra

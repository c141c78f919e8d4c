#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "device/busy_resend.hpp"

namespace vestra {

class KorvelFiscalPrinter;
struct ReadTableFields;

// Where one field of a device table sits; table, row and field count from 1.
struct TableCell {
    std::uint8_t table;
    std::uint16_t row;
    std::uint8_t field;
};

// One device table as the device describes it (0x2D).
struct TableDescription {
    std::uint8_t number = 0;
    std::string name;  // UTF-8
    std::uint8_t fieldCount = 0;
    std::uint16_t rowCount = 0;

    std::uint8_t getNumber() const { return number; }
    const std::string& getName() const { return name; }
    std::uint8_t getFieldCount() const { return fieldCount; }
    std::uint16_t getRowCount() const { return rowCount; }
};

// One field of one table as the device describes it (0x2E).
struct FieldDescription {
    static constexpr std::uint8_t kIntegerType = 0;
    static constexpr std::uint8_t kTextType = 1;

    std::uint8_t table = 0;
    std::uint8_t field = 0;
    std::string name;  // UTF-8
    std::uint8_t type = kIntegerType;
    std::uint8_t size = 0;  // bytes
    std::int64_t min = 0;
    std::int64_t max = 0;
    bool valid = false;

    std::uint8_t getTable() const { return table; }
    std::uint8_t getField() const { return field; }
    const std::string& getName() const { return name; }
    std::uint8_t getType() const { return type; }
    std::uint8_t getSize() const { return size; }
    std::int64_t getMin() const { return min; }
    std::int64_t getMax() const { return max; }
    bool isText() const { return type != kIntegerType; }
};

// The device object's access to the device's settings tables, one field at a time, as text
// (UTF-8, cp1251 on the device) or as a number. The structure of each table and field is asked
// for once and kept for the accessor's life. Every access runs under the password of the user
// type given (DeviceContext::getPasswordFor); structure requests under the system administrator's.
//
// A table command answered with 80 (the device still prints the previous command) is sent again
// at once, within the resend limit; any other non-zero result throws BadCommandResultException.
// Table, row and field numbers start at 1: a 0 is refused with -9 before anything is sent.
//
// Lock order: the protocol's lock (taken through a ScopedPasswordLock) before the accessor's
// own mutex, on every path.
class DeviceTables {
  public:
    explicit DeviceTables(KorvelFiscalPrinter& device);

    DeviceTables(const DeviceTables&) = delete;
    DeviceTables& operator=(const DeviceTables&) = delete;

    std::string readTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                std::uint8_t userType);
    // A text field is read as an unsigned decimal number: Exception -9 "can't convert string to
    // unsigned long" when it holds none.
    std::uint64_t readTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                               std::uint8_t userType);
    // A text longer than a text field (in cp1251 bytes) or without a cp1251 form, and a text
    // that is no number for an integer field, are refused with -9 unsent.
    void writeTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                          const std::string& text, std::uint8_t userType);
    // A value that does not fit the integer field's size is refused with -9 unsent; a text field
    // gets the value's decimal digits.
    void writeTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                       std::uint64_t value, std::uint8_t userType);

    TableDescription getTableDescription(std::uint8_t table);
    // Valid for the accessor's life: entries are never removed.
    const FieldDescription& getFieldDescription(std::uint8_t table, std::uint8_t field);
    // Tables 1, 2, ... are asked for until the device refuses one with 93 (table undefined).
    std::uint8_t getTableCount();

    // The bound on resending while the device answers 80: whichever comes first.
    void setBusyResendLimit(std::size_t count, std::chrono::milliseconds time);

  private:
    // Runs `send` again while it answers 80, within the resend limit; throws on a non-zero end.
    template <class Response>
    Response sendUntilNotBusy(const char* what, const std::function<Response()>& send);

    std::uint32_t passwordFor(std::uint8_t userType) const;
    // One field as the device answers it, read under the password of `userType`.
    ReadTableFields readFieldAnswer(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                    std::uint8_t userType);
    const FieldDescription& describeField(std::uint8_t table, std::uint8_t field);
    void writeText(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                   const FieldDescription& description, const std::string& cp1251);
    void writeNumber(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                     const FieldDescription& description, std::uint64_t value);

    KorvelFiscalPrinter& device_;
    std::vector<std::optional<TableDescription>> tableCache_;
    // Keyed by table * 256 + field.
    std::unordered_map<std::uint16_t, FieldDescription> fieldCache_;
    bool allTablesKnown_ = false;
    std::uint8_t tableCount_ = 0;
    BusyResendLimit busyResendLimit_;
    std::recursive_mutex mutex_;
};

}  // namespace vestra

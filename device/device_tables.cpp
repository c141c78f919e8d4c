/*
 * Reads and writes single cells of the device's settings tables, letting the structure the device
 * reports decide between text and number. A public read or write checks the address, takes the
 * protocol lock under the user's password, looks up the field description and then sends the
 * command. Descriptions are fetched on first use and served from two caches afterwards. Commands
 * go out through sendUntilNotBusy, which turns a failing final answer into an exception. The mutex
 * guards the caches and the resend limit, and is recursive because the description methods call
 * each other while holding it.
 */
#include "device/device_tables.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <limits>

#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/busy_resend.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "linkwork/logger.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// The highest number one byte can carry. The counting loop runs in a wider type, so it ends after
// 255 instead of wrapping to 0.
constexpr unsigned kMaxTableNumber = 255;

// The table takes the high byte and the field the low one, so different pairs cannot share a key:
// table 2, field 3 gives 515.
std::uint16_t fieldKey(std::uint8_t table, std::uint8_t field) {
    return static_cast<std::uint16_t>(table << 8 | field);
}

// An unsigned decimal number at the start of a text: leading blanks skipped, an optional plus
// sign, reading stops at the first non-digit. nullopt without digits or beyond 64 bits.
std::optional<std::uint64_t> leadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    // Marks where the digits should begin, so that a text without digits, such as "+", can be told
    // from a real 0.
    const std::size_t first = i;
    std::uint64_t value = 0;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently. With value at
        // 1844674407370955161 a further 5 is accepted and gives exactly the 64-bit maximum, while
        // a further 6 is refused.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (i == first) return std::nullopt;
    return value;
}

// The largest number an integer field of `size` bytes carries; the device's integer fields
// hold at most four bytes.
std::uint64_t integerLimit(std::uint8_t size) {
    // Also keeps the shift below from reaching the width of the type. Size 1 gives 255 and size 2
    // gives 65535; size 0 gives 0, so only the value 0 fits.
    if (size >= 4) return std::numeric_limits<std::uint32_t>::max();
    return (std::uint64_t{1} << (8 * size)) - 1;
}

// The read and write paths call this first, before taking a lock or asking for a description. It
// checks the lower bound only.
void requireAddress(std::uint8_t table, std::uint16_t row, std::uint8_t field) {
    if (table == 0 || row == 0 || field == 0) {
        throw OutOfRangeException(
            fmt::format("table {}, row {}, field {}: table, row and field numbers start at 1",
                        table, row, field));
    }
}

}  // namespace

DeviceTables::DeviceTables(KorvelFiscalPrinter& device) : device_(device) {}

void DeviceTables::setBusyResendLimit(std::size_t count, std::chrono::milliseconds time) {
    // A command already being resent keeps the limit it copied at its start; the new one counts
    // from the next command.
    std::lock_guard lock(mutex_);
    busyResendLimit_ = {count, time};
}

std::uint32_t DeviceTables::passwordFor(std::uint8_t userType) const {
    return static_cast<std::uint32_t>(device_.getPasswordFor(userType));
}

template <class Response>
Response DeviceTables::sendUntilNotBusy(const char* what, const std::function<Response()>& send) {
    BusyResendLimit limit;
    {
        // Held just for the copy. The final read and write commands arrive here without the mutex,
        // so the limit must be locked even though the description methods already hold it.
        std::lock_guard lock(mutex_);
        limit = busyResendLimit_;
    }
    // The callback only logs. When resending is given up, the last answer still carries its busy
    // code, and throwOnError below turns that into the exception.
    Response response =
        sendWhileBusy(limit, send, [what](std::size_t resends, std::chrono::milliseconds elapsed) {
            linkwork::getLogger("DeviceTables")
                ->warn("{}: the device still prints after {} resends in {} ms; giving up", what,
                       resends, elapsed.count());
        });
    response.throwOnError();
    return response;
}

TableDescription DeviceTables::getTableDescription(std::uint8_t table) {
    if (table == 0) throw OutOfRangeException("table numbers start at 1");
    // describeField and getTableCount call this with both locks already held, so both must allow
    // the same thread to take them again.
    ScopedPasswordLock guard(device_.getNative(),
                             static_cast<std::uint32_t>(device_.getSysAdminPassword()));
    std::lock_guard lock(mutex_);
    // Table n sits at index n - 1. The size is tested first because the vector reaches only as far
    // as the highest table described so far.
    if (table <= tableCache_.size() && tableCache_[table - 1]) return *tableCache_[table - 1];
    const auto r = sendUntilNotBusy<TableStructureFields>(
        "table structure", [&] { return device_.getNative().tableStructure(table); });
    // Growing happens after a good answer, so a refused table leaves the cache as it was. If table
    // 5 is asked for first, slots 0 to 3 stay empty and are filled when needed.
    if (tableCache_.size() < table) tableCache_.resize(table);
    tableCache_[table - 1] =
        TableDescription{table, cp1251ToUtf8(r.name), r.fieldCount, r.rowCount};
    // Returned as a copy, since a later resize may move the entries.
    return *tableCache_[table - 1];
}

const FieldDescription& DeviceTables::getFieldDescription(std::uint8_t table, std::uint8_t field) {
    if (table == 0 || field == 0) throw OutOfRangeException("table and field numbers start at 1");
    ScopedPasswordLock guard(device_.getNative(),
                             static_cast<std::uint32_t>(device_.getSysAdminPassword()));
    std::lock_guard lock(mutex_);
    return describeField(table, field);
}

const FieldDescription& DeviceTables::describeField(std::uint8_t table, std::uint8_t field) {
    // The description itself is not used. The call makes an undefined table fail with the device's
    // refusal of the table before its field is asked for.
    getTableDescription(table);
    if (auto it = fieldCache_.find(fieldKey(table, field)); it != fieldCache_.end()) {
        return it->second;
    }
    const auto r = sendUntilNotBusy<TableFieldStructureFields>(
        "field structure", [&] { return device_.getNative().tableFieldStructure(table, field); });
    FieldDescription d{table,
                       field,
                       cp1251ToUtf8(r.name),
                       r.type,
                       r.size,
                       static_cast<std::int64_t>(r.minValue),
                       static_cast<std::int64_t>(r.maxValue),
                       true};
    // References to unordered_map elements survive rehashing, so the one returned here stays
    // usable after the mutex is released and more fields are added.
    return fieldCache_.emplace(fieldKey(table, field), std::move(d)).first->second;
}

std::uint8_t DeviceTables::getTableCount() {
    // The protocol's lock before the accessor's: the order of every other path.
    ScopedPasswordLock guard(device_.getNative(),
                             static_cast<std::uint32_t>(device_.getSysAdminPassword()));
    std::lock_guard lock(mutex_);
    if (allTablesKnown_) return tableCount_;
    unsigned count = 0;
    for (unsigned table = 1; table <= kMaxTableNumber; ++table) {
        try {
            getTableDescription(static_cast<std::uint8_t>(table));
        } catch (const Exception& e) {
            // Only this code marks the end of the tables: if table 4 is refused with it, the count
            // is 3. Any other failure passes to the caller and leaves allTablesKnown_ false, so
            // the next call walks again, taking tables already described from the cache.
            if (e.code() != result::kTableUndefined) throw;
            break;
        }
        count = table;
    }
    // The count is the last table before the first undefined one, whatever else the cache
    // may hold from direct requests for higher tables.
    tableCount_ = static_cast<std::uint8_t>(count);
    allTablesKnown_ = true;
    return tableCount_;
}

ReadTableFields DeviceTables::readFieldAnswer(std::uint8_t table, std::uint16_t row,
                                              std::uint8_t field, std::uint8_t userType) {
    requireAddress(table, row, field);
    ScopedPasswordLock guard(device_.getNative(), passwordFor(userType));
    // A first lookup runs under the administrator's password, nested inside the user's guard. The
    // inner guard must give the user's password back when it ends, because the read below depends
    // on it.
    const FieldDescription& d = getFieldDescription(table, field);
    return sendUntilNotBusy<ReadTableFields>("table read", [&] {
        return device_.getNative().readTable(table, row, field, !d.isText(), d.size);
    });
}

std::string DeviceTables::readTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                          std::uint8_t userType) {
    const auto r = readFieldAnswer(table, row, field, userType);
    return r.isString ? cp1251ToUtf8(r.text) : std::to_string(r.number);
}

std::uint64_t DeviceTables::readTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                         std::uint8_t userType) {
    const auto r = readFieldAnswer(table, row, field, userType);
    if (!r.isString) return r.number;
    // Text after the digits is ignored: "42 s" gives 42, while "-5" has no leading digit and is
    // refused.
    const auto number = leadingNumber(cp1251ToUtf8(r.text));
    if (!number) throw Exception(result::kOutOfRange, "can't convert string to unsigned long");
    return *number;
}

void DeviceTables::writeTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                    const std::string& text, std::uint8_t userType) {
    requireAddress(table, row, field);
    // Converted before any lock is taken, so a text that cannot be converted causes no device
    // traffic.
    const auto cp1251 = utf8ToCp1251(text);
    if (!cp1251) {
        throw OutOfRangeException(
            fmt::format("table {}, row {}, field {}: the text has no form in the device code page",
                        table, row, field));
    }
    ScopedPasswordLock guard(device_.getNative(), passwordFor(userType));
    const FieldDescription& d = getFieldDescription(table, field);
    if (d.isText()) {
        writeText(table, row, field, d, *cp1251);
        return;
    }
    // Blanks, plus and digits have the same bytes in cp1251 as in ASCII, so the converted text can
    // be parsed directly.
    const auto number = leadingNumber(*cp1251);
    if (!number) {
        throw OutOfRangeException(
            fmt::format("table {}, row {}, field {}: not a number", table, row, field));
    }
    writeNumber(table, row, field, d, *number);
}

void DeviceTables::writeTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                 std::uint64_t value, std::uint8_t userType) {
    requireAddress(table, row, field);
    ScopedPasswordLock guard(device_.getNative(), passwordFor(userType));
    const FieldDescription& d = getFieldDescription(table, field);
    if (d.isText()) {
        writeText(table, row, field, d, std::to_string(value));
        return;
    }
    writeNumber(table, row, field, d, value);
}

void DeviceTables::writeText(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                             const FieldDescription& d, const std::string& cp1251) {
    // Counted after conversion, when a Cyrillic letter takes one byte instead of the two it has in
    // UTF-8.
    if (cp1251.size() > d.size) {
        throw OutOfRangeException(
            fmt::format("table {}, row {}, field {}: a text of {} bytes does not fit {} bytes",
                        table, row, field, cp1251.size(), d.size));
    }
    sendUntilNotBusy<BaseResponse>("table write", [&] {
        return device_.getNative().writeTable(table, row, field, cp1251, d.size);
    });
}

void DeviceTables::writeNumber(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                               const FieldDescription& d, std::uint64_t value) {
    // The limit is at most 4294967295, so the cast to 32 bits below cannot lose anything. A
    // one-byte field refuses 300.
    if (value > integerLimit(d.size)) {
        throw OutOfRangeException(
            fmt::format("table {}, row {}, field {}: {} does not fit {} bytes", table, row, field,
                        value, d.size));
    }
    sendUntilNotBusy<BaseResponse>("table write", [&] {
        return device_.getNative().writeTable(table, row, field, static_cast<std::uint32_t>(value),
                                              d.size);
    });
}

}  // namespace vestra

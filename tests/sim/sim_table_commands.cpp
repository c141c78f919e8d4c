// Table and settings commands of the simulated device.
#include <string>
#include <utility>
#include <vector>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

constexpr std::size_t kNameSize = 40;
// Fields of this type hold text: writeTable applies no limits to them and fieldStructure sends
// none.
constexpr std::uint8_t kTextField = 1;
// The device's answer for a table it does not have.
constexpr std::uint8_t kTableUndefined = 0x5D;
// Refuses a write to a locked field; reading such a field still works.
constexpr std::uint8_t kFieldNotEdited = 0x7A;

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

// The first byte is the lowest: 0x02 0x01 gives 0x0102. Past eight bytes the higher ones would be
// shifted out, so callers keep `width` at 8 or less.
std::uint64_t le(std::span<const std::uint8_t> data, std::size_t from, std::size_t width) {
    std::uint64_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = (v << 8) | data[from + i];
    return v;
}

// Cuts or zero-pads a name to exactly 40 bytes, so the fields after it in the answer stay at fixed
// offsets.
std::string fixedName(const std::string& name) {
    std::string field = name.substr(0, kNameSize);
    field.resize(kNameSize, '\0');
    return field;
}

// The result of locate. Its pointers lead into the tables of the device state, so they are for use
// within the same request. Callers test `table` first; when it is null, `refusal` is the code to
// answer.
struct FieldRef {
    DeviceState::SettingsTable* table = nullptr;
    const DeviceState::TableField* field = nullptr;
    std::pair<std::uint16_t, std::uint8_t> key;
    std::uint8_t refusal = result::ok;  // why `table` is null
};

// The table, row and field of a request (data bytes 0 to 3); null table when any is unknown.
FieldRef locate(std::span<const std::uint8_t> data, DeviceState& s) {
    // Uses find because indexing the map would create the missing table.
    auto it = s.tables.find(data[0]);
    if (it == s.tables.end()) return {nullptr, nullptr, {}, kTableUndefined};
    const auto row = static_cast<std::uint16_t>(le(data, 1, 2));
    const std::uint8_t field = data[3];
    // Rows and fields both start at 1. In a table of 2 rows and 3 fields, row 2 field 3 is the
    // last valid place, and a zero in either is refused.
    if (row == 0 || row > it->second.rowCount || field == 0 || field > it->second.fields.size()) {
        return {nullptr, nullptr, {}, result::badParameters};
    }
    return {&it->second, &it->second.fields[field - 1], {row, field}};
}

Answer writeTable(const CommandRequest& r, DeviceState& s) {
    // Checks run from place to lock, length and range, and the value is stored only after all of
    // them pass. A refused write therefore leaves the old value.
    const FieldRef ref = locate(r.data, s);
    if (!ref.table) return fail(ref.refusal);
    if (ref.field->locked) return fail(kFieldNotEdited);
    const auto value = r.data.subspan(4);
    if (value.size() != ref.field->size) return fail(result::badLength);
    // Limits apply to numbers that fit in 64 bits; longer fields are stored unchecked. With limits
    // 0 to 24, a value of 25 is refused.
    if (ref.field->type != kTextField && ref.field->size <= 8) {
        const std::uint64_t number = le(value, 0, value.size());
        if (number < ref.field->minValue || number > ref.field->maxValue) {
            return fail(result::badParameters);
        }
    }
    ref.table->values[ref.key].assign(value.begin(), value.end());
    return AnswerWriter().ok();
}

Answer readTable(const CommandRequest& r, DeviceState& s) {
    const FieldRef ref = locate(r.data, s);
    if (!ref.table) return fail(ref.refusal);
    auto it = ref.table->values.find(ref.key);
    // A field never written reads as zeros of its full size, even when its minimum is above zero.
    std::vector<std::uint8_t> value(ref.field->size, 0);
    if (it != ref.table->values.end()) value = it->second;
    return AnswerWriter().bytes(value).ok();
}

Answer tableStructure(const CommandRequest& r, DeviceState& s) {
    auto it = s.tables.find(r.data[0]);
    if (it == s.tables.end()) return fail(kTableUndefined);
    const DeviceState::SettingsTable& t = it->second;
    return AnswerWriter()
        .text(fixedName(t.name))
        .le(t.rowCount, 2)
        .u8(static_cast<std::uint8_t>(t.fields.size()))
        .ok();
}

Answer fieldStructure(const CommandRequest& r, DeviceState& s) {
    auto it = s.tables.find(r.data[0]);
    const std::uint8_t field = r.data[1];
    if (it == s.tables.end()) return fail(kTableUndefined);
    if (field == 0 || field > it->second.fields.size()) return fail(result::badParameters);
    const DeviceState::TableField& f = it->second.fields[field - 1];
    AnswerWriter w;
    w.text(fixedName(f.name)).u8(f.type).u8(f.size);
    if (f.type != kTextField) {
        // Limits are sent in the width of the field, at most 8 bytes each: a 2-byte number adds 4
        // bytes to the answer.
        const int width = f.size <= 8 ? f.size : 8;
        w.le(f.minValue, width).le(f.maxValue, width);
    }
    return w.ok();
}

Answer initTables(const CommandRequest&, DeviceState& s) {
    // Clears the stored values but keeps the tables and their fields, so every field reads as
    // zeros afterwards.
    for (auto& [number, table] : s.tables) table.values.clear();
    ++s.tableInitializations;
    return AnswerWriter().ok();
}

Answer resetSummary(const CommandRequest&, DeviceState& s) {
    ++s.generalClearings;
    return AnswerWriter().ok();
}

Answer setPointPosition(const CommandRequest& r, DeviceState& s) {
    if (r.data[0] > 1) return fail(result::badParameters);
    s.pointPosition = r.data[0];
    return AnswerWriter().ok();
}

Answer setTime(const CommandRequest& r, DeviceState& s) {
    const DeviceTime t{r.data[0], r.data[1], r.data[2]};
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return fail(result::badParameters);
    s.time = t;
    return AnswerWriter().ok();
}

bool validDate(const DeviceDate& d) {
    return d.day >= 1 && d.day <= 31 && d.month >= 1 && d.month <= 12;
}

Answer setDate(const CommandRequest& r, DeviceState& s) {
    const DeviceDate d{r.data[0], r.data[1], r.data[2]};
    if (!validDate(d)) return fail(result::badParameters);
    // The device date stays as it was until confirmDate. A second setDate replaces the waiting
    // date, and meanwhile the status can report the awaiting-confirmation mode.
    s.pendingDate = d;
    return AnswerWriter().ok();
}

// The device takes a new date only when the confirmation repeats the date just set.
Answer confirmDate(const CommandRequest& r, DeviceState& s) {
    const DeviceDate d{r.data[0], r.data[1], r.data[2]};
    const bool matches = s.pendingDate && s.pendingDate->day == d.day &&
                         s.pendingDate->month == d.month && s.pendingDate->year == d.year;
    // Cleared after the comparison but before the verdict, so a wrong confirmation also drops the
    // waiting date and setDate must be sent again.
    s.pendingDate.reset();
    if (!matches) return fail(result::badParameters);
    s.date = d;
    return AnswerWriter().ok();
}

// Runs under the service-centre password, which is not an operator's: checked here.
Answer setServiceCenterPassword(const CommandRequest& r, DeviceState& s) {
    // Bytes 0 to 3 hold the present password and 4 to 7 the new one. A mismatch changes nothing.
    if (le(r.data, 0, 4) != s.serviceCenterPassword) return fail(result::badPassword);
    s.serviceCenterPassword = static_cast<std::uint32_t>(le(r.data, 4, 4));
    return AnswerWriter().ok();
}

}  // namespace

void registerTableCommands(CommandTable& t) {
    t.add(0x1E, {true, 4, writeTable});
    t.add(0x1F, {true, 4, readTable});
    t.add(0x2D, {true, 1, tableStructure});
    t.add(0x2E, {true, 2, fieldStructure});
    t.add(0x24, {true, 0, initTables});
    t.add(0x27, {true, 0, resetSummary});
    t.add(0x20, {true, 1, setPointPosition});
    t.add(0x21, {true, 3, setTime});
    t.add(0x22, {true, 3, setDate});
    t.add(0x23, {true, 3, confirmDate});
    t.add(0xF3, {false, 8, setServiceCenterPassword});
}

}  // namespace sim

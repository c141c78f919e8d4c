// The backup of the device's tables as dump lines and the restore that writes them back, over the
// simulator: what is walked and in which order, what is left out, which refusals a restore goes
// on after.
#include "device/table_backup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_tables.hpp"
#include "protocol/exceptions.hpp"
#include "tests/device/device_bench.hpp"

namespace vestra {
namespace {

using test::DeviceBench;

constexpr std::uint16_t kReadTable = 0x1F;
constexpr std::uint16_t kWriteTable = 0x1E;

std::vector<std::uint8_t> cp1251(const std::string& ascii, std::size_t size) {
    std::vector<std::uint8_t> bytes(ascii.begin(), ascii.end());
    bytes.resize(size, 0);
    return bytes;
}

struct Walk {
    std::vector<std::string> saved;
    std::vector<std::string> leftOut;  // "table.row.field: problem"
    std::size_t leftOutCount = 0;
};

class TableBackup : public testing::Test {
  protected:
    TableBackup() {
        bench.printer->getNative().connect();
        bench.device.clearRequests();
    }

    DeviceTables& tables() { return bench.printer->getTables(); }

    Walk backUp(const TableSelection& selection) {
        Walk walk;
        walk.leftOutCount = backUpTables(
            tables(), selection, [&](std::string_view line) { walk.saved.emplace_back(line); },
            [&](const dump_field& field, const std::string& problem) {
                walk.leftOut.push_back(std::to_string(field.table) + '.' +
                                       std::to_string(field.row) + '.' +
                                       std::to_string(field.field) + ": " + problem);
            });
        return walk;
    }

    std::size_t sent(std::uint16_t code) const {
        std::size_t count = 0;
        for (const auto& r : bench.device.requests()) count += r.code == code ? 1 : 0;
        return count;
    }

    DeviceBench bench;
};

TEST_F(TableBackup, WalksTheSelectedFieldsTableByRowByField) {
    const std::vector<std::string> table1{
        "1,1,1,1,0,0,1,'Automatic cash drawer','0'",
        "1,1,2,2,0,1,1440,'Session length, minutes','1440'",
        "1,1,3,10,1,0,0,'Cashier name',''",
        "1,1,4,4,0,0,4294967295,'Store number','0'",
    };
    const std::vector<std::string> table2row1{
        "2,1,1,4,0,0,99999999,'Password','1'",
        "2,1,2,21,1,0,0,'Name','Кассир 1'",
    };
    const struct {
        TableSelection selection;
        std::vector<std::string> lines;
    } cases[] = {
        {{1, {}, {}}, table1},
        {{2, 1, {}}, table2row1},
        {{1, 1, 2}, {table1[1]}},
        {{2, {}, 2}, {table2row1[1], "2,2,2,21,1,0,0,'Name',''", "2,3,2,21,1,0,0,'Name',''"}},
    };
    for (const auto& c : cases) {
        const Walk walk = backUp(c.selection);
        EXPECT_EQ(walk.saved, c.lines);
        EXPECT_EQ(walk.leftOutCount, 0u);
    }

    const Walk all = backUp({});
    ASSERT_GE(all.saved.size(), table1.size() + table2row1.size());
    EXPECT_EQ(std::vector<std::string>(all.saved.begin(), all.saved.begin() + 6),
              (std::vector<std::string>{table1[0], table1[1], table1[2], table1[3], table2row1[0],
                                        table2row1[1]}));
    // One read per field, and the structures only once for all the walks.
    bench.device.clearRequests();
    const Walk again = backUp({});
    EXPECT_EQ(again.saved, all.saved);
    EXPECT_EQ(sent(kReadTable), all.saved.size());
    EXPECT_EQ(sent(kReadTable), bench.device.requests().size());
}

// Such a field would not read back the same: it is reported and the walk goes on.
TEST_F(TableBackup, LeavesOutAFieldThatWouldNotReadBackTheSame) {
    bench.device.updateState([](sim::DeviceState& s) {
        s.tables.at(2).values[{2, 2}] = cp1251("two\nlines", 21);
    });
    const Walk walk = backUp({2, {}, {}});
    EXPECT_EQ(walk.leftOutCount, 1u);
    EXPECT_EQ(walk.leftOut, std::vector<std::string>{"2.2.2: the value holds a line feed"});
    EXPECT_EQ(walk.saved.size(), 5u);
    EXPECT_EQ(walk.saved.at(2), "2,2,1,4,0,0,99999999,'Password','0'");
    EXPECT_EQ(walk.saved.at(3), "2,3,1,4,0,0,99999999,'Password','0'");
}

// A number beyond what the device takes is refused when the walk reaches it, before any read.
TEST_F(TableBackup, SelectedNumbersBeyondTheDeviceAreRefused) {
    const struct {
        TableSelection selection;
        std::int32_t code;
        const char* text;
    } cases[] = {
        {{256, {}, {}}, -9, "Invalid property table"},
        {{2, 65536, 300}, -9, "Invalid property row"},
        {{2, 1, 256}, -9, "Invalid property field"},
        {{9, {}, {}}, 0x5D, nullptr},  // the device has no table 9
    };
    for (const auto& c : cases) {
        bench.device.clearRequests();
        try {
            backUp(c.selection);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), c.code);
            if (c.text != nullptr) EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(sent(kReadTable), 0u);
    }
}

parsed_dump_line entry(std::uint32_t table, std::uint32_t row, std::uint32_t field,
                       std::string value) {
    return {parsed_dump_line::entry, table, row, field, "", std::move(value)};
}

struct Refusal {
    std::string address;  // "table.row.field"
    std::int32_t code;
    bool goesOn;

    bool operator==(const Refusal&) const = default;
};

TEST(TableRestore, GoesOnPastTheRefusalsOfAnotherDeviceAndStopsAtAnyOther) {
    sim::DeviceState state;
    state.tables.at(1).fields.at(0).locked = true;
    DeviceBench bench(state);
    bench.printer->getNative().connect();
    const std::vector<parsed_dump_line> lines{
        entry(1, 1, 1, "1"),         // a field this device does not let change: 122
        entry(1, 1, 2, "5000"),      // a value it rejects: 51
        entry(1, 1, 3, "Restored"),  // written
        entry(9, 1, 1, "1"),         // a table it does not have: 93 ends the restore
        entry(1, 1, 4, "7"),         // never reached
    };
    std::vector<Refusal> refusals;
    const auto record = [&](const parsed_dump_line& line, const Exception& e, bool goesOn) {
        refusals.push_back({std::to_string(line.table) + '.' + std::to_string(line.row) + '.' +
                                std::to_string(line.field),
                            e.code(), goesOn});
    };
    try {
        restoreTables(bench.printer->getTables(), lines, record);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), 0x5D);
    }
    EXPECT_EQ(refusals, (std::vector<Refusal>{
                            {"1.1.1", 122, true}, {"1.1.2", 51, true}, {"9.1.1", 0x5D, false}}));
    const auto values = bench.device.state().tables.at(1).values;
    EXPECT_EQ(values.at({1, 3}), cp1251("Restored", 10));
    EXPECT_EQ(values.count({1, 4}), 0u);

    // Refusals alone end in a count; the password refusal is one of them.
    refusals.clear();
    bench.device.overrideAnswer(kWriteTable, sim::Answer{0x4F, {}});
    EXPECT_EQ(restoreTables(bench.printer->getTables(), {entry(1, 1, 3, "x"), entry(1, 1, 4, "1")},
                            record),
              2u);
    EXPECT_EQ(refusals, (std::vector<Refusal>{{"1.1.3", 79, true}, {"1.1.4", 79, true}}));
}

// When several numbers are beyond the device, the field is named first, then the row.
TEST(TableRestore, AddressIsCheckedFieldThenRowThenTable) {
    const struct {
        parsed_dump_line line;
        const char* text;
    } cases[] = {
        {entry(300, 70000, 256, ""), "Invalid property field"},
        {entry(300, 70000, 255, ""), "Invalid property row"},
        {entry(256, 65535, 1, ""), "Invalid property table"},
        {entry(255, 65535, 255, ""), nullptr},
    };
    for (const auto& c : cases) {
        try {
            checkDumpLineAddress(c.line);
            EXPECT_EQ(c.text, nullptr);
        } catch (const OutOfRangeException& e) {
            ASSERT_NE(c.text, nullptr);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

}  // namespace
}  // namespace vestra

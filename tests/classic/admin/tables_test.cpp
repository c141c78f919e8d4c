// Device tables through the classic interface: fields, structures and the table file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/classic/admin/admin_bench.hpp"
#include "tests/sim/command_table.hpp"

namespace vestra {
namespace tables_test {

using test::AdminBench;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Checks how classic_interface reads, writes, describes, exports and imports device tables, on a
// simulated device whose stored values can be inspected directly. A field is addressed by the
// table, row and field number properties, and its value passes through an integer or a string
// property according to the field's type. Export turns structures and values into lines of text,
// and import parses such lines and writes the fields back. Many checks count requests by code, to
// show what was sent and that refused input sent no write. Structures are remembered after the
// first export, so these counts depend on what ran earlier on the same bench.
constexpr std::uint16_t kWriteTable = 0x1E;
constexpr std::uint16_t kReadTable = 0x1F;
constexpr std::uint16_t kTableStructure = 0x2D;
constexpr std::uint16_t kFieldStructure = 0x2E;

// Expected export of the simulated device's default tables. ADMIN_TEST_DATA_DIR must be a string
// literal, because it is joined to the file name by literal concatenation.
std::string golden() { return readFile(ADMIN_TEST_DATA_DIR "/default_tables.txt"); }

// The three numbers stay set after a call, so a WriteTable can be followed by a ReadTable of the
// same field without addressing it again.
void address(classic_interface& ci, int table, int row, int field) {
    ci.Set_TableNumber(table);
    ci.Set_RowNumber(row);
    ci.Set_FieldNumber(field);
}

TEST(ClassicTables, ReadTableWritesOnlyThePropertyOfTheFieldsType) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    // Both value properties get a marker first, so that a read which also touched the property of
    // the other type would show.
    ci.Set_ValueOfFieldString("kept");
    ci.Set_ValueOfFieldInteger(-5);

    address(ci, 1, 1, 2);
    ASSERT_EQ(ci.ReadTable(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_ValueOfFieldInteger(), 1440);
    EXPECT_EQ(ci.Get_ValueOfFieldString(), "kept");

    // A text field this time: the integer property must still hold the 1440 of the read before.
    address(ci, 2, 1, 2);
    ASSERT_EQ(ci.ReadTable(), 0);
    EXPECT_EQ(ci.Get_ValueOfFieldString(), "Кассир 1");
    EXPECT_EQ(ci.Get_ValueOfFieldInteger(), 1440);
}

TEST(ClassicTables, WriteTableKeepsThirtyTwoBitsAndRefusesWhatAFieldCannotHold) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    // -1 is 4294967295: too wide for one and two bytes, exact for four.
    ci.Set_ValueOfFieldInteger(-1);
    // Field 1 is one byte wide and field 2 is two; neither can hold 4294967295.
    for (int field : {1, 2}) {
        address(ci, 1, 1, field);
        EXPECT_EQ(ci.WriteTable(), -9) << field;
    }
    // Counts write requests only, so the check says nothing about other requests, such as one for
    // the field's structure.
    EXPECT_EQ(bench.sent(kWriteTable), 0u);

    address(ci, 1, 1, 4);
    ASSERT_EQ(ci.WriteTable(), 0) << ci.Get_ResultCodeDescription();
    // Table, row as two bytes with the low one first, field, then the four bytes of the value.
    EXPECT_EQ(bench.lastData(kWriteTable),
              (std::vector<std::uint8_t>{1, 1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Cleared so that the -1 below can only have come from the device. The text field further down
    // is treated the same way.
    ci.Set_ValueOfFieldInteger(0);
    ASSERT_EQ(ci.ReadTable(), 0);
    EXPECT_EQ(ci.Get_ValueOfFieldInteger(), -1);

    address(ci, 1, 1, 3);
    ci.Set_ValueOfFieldString("Иванов");
    ASSERT_EQ(ci.WriteTable(), 0);
    ci.Set_ValueOfFieldString("");
    ASSERT_EQ(ci.ReadTable(), 0);
    EXPECT_EQ(ci.Get_ValueOfFieldString(), "Иванов");

    // Numbers are checked before anything is sent.
    bench.device.clearRequests();
    // The first row number that no longer fits in two bytes.
    address(ci, 1, 65536, 1);
    EXPECT_EQ(ci.ReadTable(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property RowNumber");
    // Table and field are both out of range here, and FieldNumber is the one reported, so the
    // field is checked before the table.
    address(ci, 256, 1, 256);
    EXPECT_EQ(ci.WriteTable(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property FieldNumber");
    EXPECT_EQ(bench.sent(kWriteTable) + bench.sent(kReadTable), 0u);
}

TEST(ClassicTables, StructuresOverwriteTheirInputs) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    // The row and field numbers are no input to GetTableStruct: 77 is replaced by the table's
    // counts, 3 rows and 2 fields.
    address(ci, 2, 77, 77);
    ASSERT_EQ(ci.GetTableStruct(), 0);
    EXPECT_EQ(ci.Get_TableName(), "Cashiers");
    EXPECT_EQ(ci.Get_RowNumber(), 3);
    EXPECT_EQ(ci.Get_FieldNumber(), 2);

    address(ci, 1, 1, 4);
    ASSERT_EQ(ci.GetFieldStruct(), 0);
    EXPECT_EQ(ci.Get_FieldName(), "Store number");
    // False marks a numeric field such as number 4, and true a text field such as number 3 below.
    EXPECT_FALSE(ci.Get_FieldType());
    EXPECT_EQ(ci.Get_FieldSize(), 4);
    EXPECT_EQ(ci.Get_MINValueOfField(), 0);
    EXPECT_EQ(ci.Get_MAXValueOfField(), -1);  // the low 32 bits of 4294967295
    ci.Set_FieldNumber(3);
    ASSERT_EQ(ci.GetFieldStruct(), 0);
    EXPECT_TRUE(ci.Get_FieldType());

    ci.Set_TableNumber(9);
    EXPECT_EQ(ci.GetTableStruct(), 93);  // the device has no such table
}

// Each structure is asked for once per device object; each field value costs one read.
TEST(ClassicTables, ExportWritesTheGoldenFileWithOneReadPerField) {
    AdminBench bench;
    TempDir dir;
    classic_interface& ci = bench.ci;
    ci.Set_FileName(dir.file("tables.txt"));
    ASSERT_EQ(ci.ExportTables(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(readFile(dir.file("tables.txt")), golden());
    EXPECT_EQ(bench.sent(kTableStructure), 3u);  // tables 1 and 2, then 3 refused
    // Four fields in table 1 and two in table 2.
    EXPECT_EQ(bench.sent(kFieldStructure), 6u);
    // One row of four fields in table 1 and three rows of two in table 2: 4 + 6 = 10.
    EXPECT_EQ(bench.sent(kReadTable), 10u);

    // The struct keyword is needed because stat is also the name of a function.
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("tables.txt").c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An existing file is truncated and made private too.
    bench.device.clearRequests();
    // Loosened first, because the 0600 left by the first export would satisfy the check below
    // without any action by the second.
    ASSERT_EQ(::chmod(dir.file("tables.txt").c_str(), 0644), 0);
    ASSERT_EQ(ci.ExportTables(), 0);
    EXPECT_EQ(readFile(dir.file("tables.txt")), golden());
    ASSERT_EQ(::stat(dir.file("tables.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Even table 3 is not asked about again, so its refusal was remembered along with the
    // structures.
    EXPECT_EQ(bench.sent(kTableStructure) + bench.sent(kFieldStructure), 0u);
    EXPECT_EQ(bench.sent(kReadTable), 10u);
}

TEST(ClassicTables, ExportInitTableImportLeavesTheTablesAsTheyWere) {
    sim::DeviceState state;
    // The apostrophe is also the quote character of the file format, so the value tests that a
    // line is split correctly. The zeros fill the field's 10 bytes.
    state.tables.at(1).values[{1, 3}] = {'O', '\'', 'B', 'r', 'i', 'e', 'n', 0, 0, 0};
    // 99999999 in four bytes, the low one first.
    state.tables.at(2).values[{3, 1}] = {0xFF, 0xE0, 0xF5, 0x05};
    AdminBench bench(state);
    TempDir dir;
    classic_interface& ci = bench.ci;
    ci.Set_FileName(dir.file("backup.txt"));
    ASSERT_EQ(ci.ExportTables(), 0);
    const std::string saved = readFile(dir.file("backup.txt"));

    ASSERT_EQ(ci.InitTable(), 0);
    EXPECT_EQ(bench.device.state().tableInitializations, 1u);
    // The stored values are really gone, so whatever is found after the import was written by it.
    EXPECT_TRUE(bench.device.state().tables.at(2).values.empty());

    ASSERT_EQ(ci.ImportTables(), 0) << ci.Get_ResultCodeDescription();
    // Goes through the values prepared at the start and expects each one back byte for byte.
    // Fields that had no stored value then are not covered here; the second export below covers
    // them by comparing whole files.
    for (const auto& [number, table] : state.tables) {
        for (const auto& [key, value] : table.values) {
            EXPECT_EQ(bench.device.state().tables.at(number).values.at(key), value)
                << number << "." << key.first << "." << key.second;
        }
    }
    ci.Set_FileName(dir.file("again.txt"));
    ASSERT_EQ(ci.ExportTables(), 0);
    EXPECT_EQ(readFile(dir.file("again.txt")), saved);
}

// A field the device will not change is warned about and passed over.
TEST(ClassicTables, ImportSkipsAFieldTheDeviceRefusesToEdit) {
    sim::DeviceState state;
    // The device will refuse a write to field 1 of table 1, the field named by the first line of
    // the file.
    state.tables.at(1).fields.at(0).locked = true;
    AdminBench bench(state);
    TempDir dir;
    classic_interface& ci = bench.ci;
    // The numbers are table, row, field, size, type, minimum and maximum, followed by the quoted
    // name and value. The second name contains a comma, so a line cannot simply be split at its
    // commas.
    writeFile(dir.file("in.txt"),
              "1,1,1,1,0,0,1,'Automatic cash drawer','1'\n"
              "1,1,2,2,0,1,1440,'Session length, minutes','60'\n");
    ci.Set_FileName(dir.file("in.txt"));
    ASSERT_EQ(ci.ImportTables(), 0) << ci.Get_ResultCodeDescription();
    // The refused write and the one after it: the import went on past the failure.
    EXPECT_EQ(bench.sent(kWriteTable), 2u);
    const auto tables = bench.device.state().tables;
    EXPECT_EQ(tables.at(1).values.count({1, 1}), 0u);
    // 60 in a two-byte field, low byte first.
    EXPECT_EQ(tables.at(1).values.at({1, 2}), (std::vector<std::uint8_t>{60, 0}));
}

// Two kinds of failure are told apart. A line that cannot be parsed gives -8, while a well-formed
// line whose number or value is out of range gives -9.
TEST(ClassicTables, ImportLinesAndTheirOutcomes) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        const char* description;  // nullptr: not checked
        // Write requests expected, which shows how far the import got before it stopped.
        std::size_t writes;
    };
    // An import stops at the first bad line and keeps what it wrote: the table 300 case sends 'a'
    // but not 'b'. A line that does not start with a number, such as "x,1", is skipped, but an x
    // in the row's place is an error. 4294967296 is 2^32 and cannot be read as a 32-bit number, so
    // it gives -8, whereas 300 is readable and fails only as a table number. When field and table
    // are both too large, the field is named.
    const std::vector<Case> cases{
        {"quote in the value", "1,1,3,10,1,0,0,'Name','It's'\n", 0, nullptr, 1},
        {"CRLF line ends", "// header\r\n1,1,3,10,1,0,0,'Name','crlf'\r\n", 0, nullptr, 1},
        {"skipped lines", "\n // blank\nx,1\n// 1,1\n", 0, nullptr, 0},
        {"table 300", "1,1,3,10,1,0,0,'N','a'\n300,1,1,1,0,0,1,'N','1'\n1,1,3,10,1,0,0,'N','b'\n",
         -9, "Invalid property table", 1},
        {"field before table", "300,1,256,1,0,0,1,'N','1'\n", -9, "Invalid property field", 0},
        {"row 65536", "1,65536,1,1,0,0,1,'N','1'\n", -9, "Invalid property row", 0},
        {"non-numeric row", "1,x,1,1,0,0,1,'N','1'\n1,1,3,10,1,0,0,'N','b'\n", -8, nullptr, 0},
        {"number beyond 32 bits", "1,1,4294967296,1,0,0,1,'N','1'\n", -8, nullptr, 0},
        {"six commas", "1,1,3,10,1,0,'N','b'\n", -8, nullptr, 0},
        {"no quotes", "1,1,3,10,1,0,0,N,b\n", -8, nullptr, 0},
        {"a value the field cannot take", "1,1,2,2,0,1,1440,'N','x'\n", -9, nullptr, 0},
    };
    for (const Case& c : cases) {
        // A new bench per case, so the write count starts from zero.
        AdminBench bench;
        TempDir dir;
        writeFile(dir.file("in.txt"), c.text);
        bench.ci.Set_FileName(dir.file("in.txt"));
        EXPECT_EQ(bench.ci.ImportTables(), c.result) << c.name;
        if (c.description != nullptr) {
            EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description) << c.name;
        }
        EXPECT_EQ(bench.sent(kWriteTable), c.writes) << c.name;
    }

    // The loop only counts writes. Here the value is read back, to show that the inner quote
    // survives and the carriage return does not end up in the text.
    AdminBench bench;
    TempDir dir;
    writeFile(dir.file("in.txt"), "1,1,3,10,1,0,0,'Name','It's'\r\n");
    bench.ci.Set_FileName(dir.file("in.txt"));
    ASSERT_EQ(bench.ci.ImportTables(), 0);
    bench.ci.Set_FileName("");
    address(bench.ci, 1, 1, 3);
    ASSERT_EQ(bench.ci.ReadTable(), 0);
    EXPECT_EQ(bench.ci.Get_ValueOfFieldString(), "It's");
}

TEST(ClassicTables, FilesThatCannotBeUsedFailNamingThemselves) {
    AdminBench bench;
    TempDir dir;
    classic_interface& ci = bench.ci;
    struct Case {
        int (classic_interface::*method)();
        std::string path;
        const char* error;
    };
    // A directory fails differently by direction: export reports the system's own message, import
    // the lack of a regular file. The devices are refused before use, as reading /dev/zero would
    // never reach an end and a write to /dev/null would seem to succeed while saving nothing.
    const std::vector<Case> cases{
        {&classic_interface::ExportTables, dir.path, "Is a directory"},
        {&classic_interface::ExportTables, dir.file("none/t.txt"), "No such file or directory"},
        {&classic_interface::ExportTables, "", "No such file or directory"},
        {&classic_interface::ImportTables, dir.file("missing.txt"), "No such file or directory"},
        {&classic_interface::ImportTables, dir.path, "not a regular file"},
        {&classic_interface::ImportTables, "/dev/zero", "not a regular file"},
        {&classic_interface::ExportTables, dir.file("fifo"), "not a regular file"},
        {&classic_interface::ImportTables, dir.file("fifo"), "not a regular file"},
        {&classic_interface::ExportTables, "/dev/null", "not a regular file"},
    };
    // Nobody opens the FIFO's other end: a writer or reader that waited on it would hang here.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const Case& c : cases) {
        ci.Set_FileName(c.path);
        EXPECT_EQ((ci.*c.method)(), -8) << c.path;
        const std::string description = ci.Get_ResultCodeDescription();
        // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
        // For the empty path that prefix is just ": ".
        EXPECT_EQ(description.rfind(c.path + ": ", 0), 0u) << description;
        EXPECT_NE(description.find(c.error), std::string::npos) << description;
    }
    EXPECT_EQ(bench.sent(kWriteTable), 0u);
}

// A failed export leaves the file it was to replace as it was, and its new file is gone.
TEST(ClassicTables, AFailedExportLeavesTheEarlierFileAsItWas) {
    AdminBench bench;
    TempDir dir;
    const std::string path = dir.file("tables.txt");
    writeFile(path, "earlier backup\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // The device refuses the fourth field read: three lines are written by then.
    std::atomic<int> reads{0};
    sim::CommandTable table;
    sim::registerTableCommands(table);
    // A copy of the usual entry, captured by value below, so that the replacement can call the
    // original handler for the first three reads.
    const sim::CommandEntry readTable = *table.find(kReadTable);
    // The password and minimum length rules stay those of the original entry. Only the answer
    // changes: from the fourth read on, it is error 2 without data.
    bench.device.setCommand(
        kReadTable, {readTable.password, readTable.minData,
                     [&reads, readTable](const sim::CommandRequest& r, sim::DeviceState& s) {
                         if (++reads > 3) return sim::Answer{0x02, {}};
                         return readTable.handler(r, s);
                     }});
    bench.ci.Set_FileName(path);
    EXPECT_EQ(bench.ci.ExportTables(), 2) << bench.ci.Get_ResultCodeDescription();
    // The refused read was the last one, so the export neither repeats it nor goes on to other
    // fields.
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(readFile(path), "earlier backup\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A replaced file would have mode 0600, as after a successful export, so 0644 shows that the
    // old file itself is still there.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path),
                                       std::filesystem::directory_iterator());
    // The target alone makes one entry; a leftover new file would make two.
    EXPECT_EQ(entries, 1);
}

// A field whose name or value the line format cannot carry is left out; the rest is saved and
// the export does not report success.
TEST(ClassicTables, ExportLeavesOutWhatTheFormatCannotCarryAndFails) {
    sim::DeviceState state;
    // A quote is a problem in a name only: in a value, as in "O'Brien" above, it can be saved and
    // restored.
    state.tables.at(1).fields.at(0).name = "Drawer's";
    // The line feed would split the value over two lines of the file. The zeros fill the field's
    // 21 bytes.
    state.tables.at(2).values[{2, 2}] = {'t', 'w', 'o', '\n', 'l', 0, 0, 0, 0, 0, 0,
                                         0,   0,   0,   0,    0,   0, 0, 0, 0, 0};
    AdminBench bench(state);
    TempDir dir;
    bench.ci.Set_FileName(dir.file("t.txt"));
    EXPECT_EQ(bench.ci.ExportTables(), -8);
    // Table 1 has a single row, so its bad name costs one field, and the bad value in table 2
    // costs the other.
    EXPECT_NE(bench.ci.Get_ResultCodeDescription().find("2 fields could not be saved"),
              std::string::npos);
    const std::string text = readFile(dir.file("t.txt"));
    EXPECT_EQ(text.find("Drawer"), std::string::npos);
    EXPECT_EQ(text.find("two"), std::string::npos);
    // The line for row 3 comes after both fields that were left out, so the export carried on. An
    // empty value is saved as ''.
    EXPECT_NE(text.find("2,3,2,21,1,0,0,'Name',''\n"), std::string::npos);
}

}  // namespace tables_test
}  // namespace vestra

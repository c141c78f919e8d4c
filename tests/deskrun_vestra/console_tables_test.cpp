// The table rows of the console against the simulator over TCP: read, write, the dump written by
// save-tables and read back by restore-tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/deskrun_vestra/simulated_console.hpp"

namespace deskrun_test {
namespace console_tables_test {

// An exit status keeps the low 8 bits of the number, so -9 arrives as 247. The tests use it to
// tell the driver's own refusals from device codes such as 0x5D or 0x33.
constexpr int kOutOfRangeStatus = 256 - 9;  // the driver's -9 as an exit status

// Expected save-tables output for an untouched simulator, compared byte for byte. Lines go by
// table, row, then field. Texts appear here in UTF-8, while the device stores them in cp1251.
const std::string kDefaultDump =
    "// table,row,field,size,type,min,max,'name','value'\n"
    "1,1,1,1,0,0,1,'Automatic cash drawer','0'\n"
    "1,1,2,2,0,1,1440,'Session length, minutes','1440'\n"
    "1,1,3,10,1,0,0,'Cashier name',''\n"
    "1,1,4,4,0,0,4294967295,'Store number','0'\n"
    "2,1,1,4,0,0,99999999,'Password','1'\n"
    "2,1,2,21,1,0,0,'Name','Кассир 1'\n"
    "2,2,1,4,0,0,99999999,'Password','0'\n"
    "2,2,2,21,1,0,0,'Name',''\n"
    "2,3,1,4,0,0,99999999,'Password','0'\n"
    "2,3,2,21,1,0,0,'Name',''\n";

// Builds a field's stored bytes: the characters are copied unconverted, which is right for ASCII
// because cp1251 shares those codes, then padded with zeros to the field size. "O'Brien'" with
// size 10 gives 8 characters and 2 zeros. A text longer than `size` would be cut.
std::vector<std::uint8_t> cp1251(const std::string& ascii, std::size_t size) {
    std::vector<std::uint8_t> bytes(ascii.begin(), ascii.end());
    bytes.resize(size, 0);
    return bytes;
}

// The parameter is the wire protocol, so each test body runs once per protocol. googletest builds
// a new fixture for each run, so state changed in one test does not reach the next.
class ConsoleTables : public testing::TestWithParam<sim::Protocol> {
  protected:
    SimulatedConsole console{GetParam()};
};

TEST_P(ConsoleTables, ReadPrintsAFieldARowOrATable) {
    struct Case {
        const char* address;
        int status;
        const char* out;
    };
    // A table prints one line per row with its fields separated by tabs: "0\t\n" is a row with
    // password 0 and an empty name. A failed read prints nothing on standard output.
    const Case cases[] = {
        {"2", 0, "1\tКассир 1\n0\t\n0\t\n"},
        {"2.1", 0, "1\tКассир 1\n"},
        {"2.1.2", 0, "Кассир 1\n"},
        {"1.1.2", 0, "1440\n"},
        {"9", 0x5D, ""},                     // table undefined
        {"2.0", kOutOfRangeStatus, ""},      // row 0 never reaches the device
        {"300.1.1", kOutOfRangeStatus, ""},  // nor a table number cut to 8 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto r = console.run({"read", c.address});
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        }
    }
    // Malformed addresses exit with 1 instead of a driver or device code. std::stoul throws on "x"
    // but takes the 2 of "2x" and stops, so trailing characters have messages of their own. The
    // first element names std::pair because the type of the list is deduced from it.
    for (const auto& [address, text] : {std::pair{"1.2.3.4", "bad read table format\n"},
                                        {"1.x", "invalid stoul argument\n"},
                                        {"1.2x", "bad row number\n"},
                                        {"1.2.3x", "bad field number\n"}}) {
        const auto r = console.run({"read", address});
        EXPECT_EQ(r.exitStatus, 1) << address;
        EXPECT_EQ(r.err, text) << address;
    }
}

TEST_P(ConsoleTables, WriteActsForTheAdministratorWhateverTheOperatorPassword) {
    auto r = console.run({"write", "2.2.2", "Сидоров", "-p", "5"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "");
    const auto state = console.device.state();
    // Seven Cyrillic letters take one byte each in cp1251, and 14 zeros fill the 21-byte field.
    // Unconverted UTF-8 would have taken 14 bytes for the letters.
    EXPECT_EQ(state.tables.at(2).values.at({2, 2}),
              (std::vector<std::uint8_t>{0xD1, 0xE8, 0xE4, 0xEE, 0xF0, 0xEE, 0xE2, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0,    0,    0,    0, 0, 0}));
    // The password given with -p is 5, yet these requests must carry 30.
    for (const auto& request : console.device.requests()) {
        if (request.code == 0x1E || request.code == 0x2D || request.code == 0x2E) {
            EXPECT_EQ(request.password, 30u);
        }
    }

    // The device's own refusal, and a value that does not fit, which is never sent.
    EXPECT_EQ(console.run({"write", "1.1.1", "5"}).exitStatus, 0x33);
    // The refused write of 5 did reach the device, so its request has to be dropped before
    // checking that the next value is not sent. Field 1.1.1 is one byte with a maximum of 1: 5
    // fits the byte and the device refuses it, while 256 does not fit and is stopped earlier.
    console.device.clearRequests();
    EXPECT_EQ(console.run({"write", "1.1.1", "256"}).exitStatus, kOutOfRangeStatus);
    for (const auto& request : console.device.requests()) EXPECT_NE(request.code, 0x1E);
}

// A forgotten value must not write the option word into a field of some device.
TEST_P(ConsoleTables, OptionWordInPlaceOfAValuePrintsTheUsage) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"write", "2.2.2"}, {"read"}, {"write", "-p"}}) {
        const auto r = console.run(words);
        EXPECT_EQ(r.exitStatus, 1);
        // rfind with position 0 can match only at the start of the text, so this is a prefix test.
        EXPECT_EQ(r.out.rfind("Usage: deskrun <command>", 0), 0u);
    }
    // The request log is not cleared between the runs, so this covers all three command lines.
    EXPECT_TRUE(console.device.requests().empty());
}

TEST_P(ConsoleTables, SaveTablesWritesTheDumpFormat) {
    auto r = console.run({"save-tables"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, kDefaultDump);

    // With an address the column header is left out and just the lines under that address are
    // written.
    r = console.run({"save-tables", "2.1"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out,
              "2,1,1,4,0,0,99999999,'Password','1'\n"
              "2,1,2,21,1,0,0,'Name','Кассир 1'\n");
    r = console.run({"save-tables", "1.1.2"});
    EXPECT_EQ(r.out, "1,1,2,2,0,1,1440,'Session length, minutes','1440'\n");
}

// A value the format cannot carry is reported, the rest is written, and the save fails.
TEST_P(ConsoleTables, SaveTablesReportsAValueWithALineFeed) {
    console.device.updateState([](sim::DeviceState& s) {
        s.tables.at(2).values[{2, 2}] = cp1251("two\nlines", 21);
    });
    const auto r = console.run({"save-tables", "2"});
    // The status reports the failure although the other five lines of the table are still printed
    // below.
    EXPECT_EQ(r.exitStatus, kOutOfRangeStatus);
    EXPECT_NE(r.err.find("table.row.field: 2.2.2\tthe value holds a line feed; not saved\n"),
              std::string::npos);
    EXPECT_EQ(r.out,
              "2,1,1,4,0,0,99999999,'Password','1'\n"
              "2,1,2,21,1,0,0,'Name','Кассир 1'\n"
              "2,2,1,4,0,0,99999999,'Password','0'\n"
              "2,3,1,4,0,0,99999999,'Password','0'\n"
              "2,3,2,21,1,0,0,'Name',''\n");
}

TEST_P(ConsoleTables, SaveThenRestoreRoundTripsEveryTable) {
    // Awkward values: apostrophes inside and at the end of a text that the dump itself encloses in
    // apostrophes, and little-endian numbers, 0x075BCD15 = 123456789 and 0x05F5E0FF = 99999999,
    // the latter being the field's maximum.
    console.device.updateState([](sim::DeviceState& s) {
        s.tables.at(1).values[{1, 3}] = cp1251("O'Brien'", 10);
        s.tables.at(1).values[{1, 4}] = {0x15, 0xCD, 0x5B, 0x07};
        s.tables.at(2).values[{3, 1}] = {0xFF, 0xE0, 0xF5, 0x05};
    });
    const auto saved = console.run({"save-tables"});
    ASSERT_EQ(saved.exitStatus, 0) << saved.err;
    // The tables the dump covers: those up to the count the device reports.
    std::set<std::uint8_t> dumped;
    for (const auto& line : splitLines(saved.out)) {
        // std::stoul stops at the first comma, so the whole line yields its table number. The
        // header has to be skipped, as it would make stoul throw.
        if (!line.starts_with("//")) dumped.insert(static_cast<std::uint8_t>(std::stoul(line)));
    }
    // A copy taken before the values are cleared, then cut down to the dumped tables, since a
    // restore cannot bring back the others.
    auto before = console.device.state().tables;
    std::erase_if(before, [&](const auto& entry) { return !dumped.contains(entry.first); });

    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        // Emptying the tables at the start of each pass makes the comparison depend on what this
        // restore writes, not on values left from before or from the LF pass.
        console.device.updateState([&](sim::DeviceState& s) {
            for (const auto number : dumped) s.tables.at(number).values.clear();
        });
        std::string input = saved.out;
        if (crlf) {
            input.clear();
            for (const char c : saved.out)
                input += c == '\n' ? std::string{"\r\n"} : std::string{c};
        }
        const auto restored = console.run({"restore-tables"}, input);
        EXPECT_EQ(restored.err, "");
        EXPECT_EQ(restored.exitStatus, 0);
        EXPECT_EQ(restored.out, "");
        const auto after = console.device.state().tables;
        for (const auto& [number, table] : before) {
            for (std::uint16_t row = 1; row <= table.rowCount; ++row) {
                for (std::uint8_t field = 1; field <= table.fields.size(); ++field) {
                    SCOPED_TRACE(std::to_string(number) + "." + std::to_string(row) + "." +
                                 std::to_string(field));
                    const auto& was = table.values;
                    const auto it = was.find({row, field});
                    // A field never set has no entry in the map and counts as zeros of its full
                    // size. After the restore the entry must exist, because at() throws otherwise:
                    // empty texts and zeros have to be written too.
                    const auto expected = it != was.end() ? it->second
                                                          : std::vector<std::uint8_t>(
                                                                table.fields[field - 1].size, 0);
                    EXPECT_EQ(after.at(number).values.at({row, field}), expected);
                }
            }
        }
        EXPECT_EQ(console.run({"save-tables"}).out, saved.out);
    }
}

TEST_P(ConsoleTables, RestoreGoesOnPastRefusalsButNeverReportsSuccess) {
    const std::string dump =
        "// a comment\n"
        "1,1,2,2,0,1,1440,'Session length, minutes','0'\n"  // below the range: 51
        "2,2,2,21,1,0,0,'Name','Петров'\n";
    const auto r = console.run({"restore-tables"}, dump);
    EXPECT_EQ(r.exitStatus, 0x33);
    // The restore message puts the field before the row, so row 1, field 2 of table 1 reads 1.2.1.
    // The save message uses table.row.field instead.
    EXPECT_EQ(r.err.rfind("table.field.row: 1.2.1\t", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("restore-tables: 1 line refused\n"), std::string::npos) << r.err;
    EXPECT_EQ(console.device.state().tables.at(2).values.at({2, 2})[0], 0xCF);  // "П"
}

TEST_P(ConsoleTables, RestoreStopsAtAnInvalidOrFatalLine) {
    struct Case {
        const char* name;
        std::string dump;
        int status;
        std::string err;
    };
    // Each non-empty dump ends with a valid line for 2.2.2, whose absence afterwards proves the
    // stop. The invalid line has six numbers before the name where the format has seven. Table 0
    // yields the driver's code, table 9 the device's 0x5D.
    const Case cases[] = {
        {"Empty", "", 0, ""},
        {"InvalidLine", "1,1,2,2,0,1,'Name','5'\n2,2,2,21,1,0,0,'Name','x'\n", kOutOfRangeStatus,
         "invalid tables import line: 1,1,2,2,0,1,'Name','5'\n"},
        {"FieldAbove255", "1,1,256,2,0,1,1440,'N','5'\n2,2,2,21,1,0,0,'Name','x'\n",
         kOutOfRangeStatus, "table.field.row: 1.256.1\tInvalid property field\nfatal error\n"},
        {"TableZero", "0,1,1,2,0,1,1440,'N','5'\n2,2,2,21,1,0,0,'Name','x'\n", kOutOfRangeStatus,
         "fatal error\n"},
        {"UndefinedTable", "9,1,1,2,0,1,1440,'N','5'\n2,2,2,21,1,0,0,'Name','x'\n", 0x5D,
         "fatal error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = console.run({"restore-tables"}, c.dump);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.out, "");
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
        // Nothing after the line that stopped the restore was written.
        EXPECT_EQ(console.device.state().tables.at(2).values.count({2, 2}), 0u);
    }
}

// The file is read whole first: a line that cannot be restored as it stands (malformed, or a
// text without an exact cp1251 form) refuses the file, and nothing reaches the device.
TEST_P(ConsoleTables, RestoreChecksTheWholeInputBeforeWriting) {
    const struct {
        const char* name;
        std::string dump;
        std::string err;
    } cases[] = {
        {"MalformedInTheMiddle",
         "2,2,2,21,1,0,0,'Name','x'\n1,1,2,2,0,1,'Name','5'\n2,3,2,21,1,0,0,'Name','y'\n",
         "invalid tables import line: 1,1,2,2,0,1,'Name','5'\n"
         "restore-tables: line 2 refuses the input; nothing written\n"},
        {"CutUtf8", "2,2,2,21,1,0,0,'Name','x'\n2,3,2,21,1,0,0,'Name','abc\xD0'\n",
         "invalid tables import line: 2,3,2,21,1,0,0,'Name','abc\xD0'\n"
         "restore-tables: line 2 refuses the input; nothing written\n"},
        {"NoCp1251Form", "// x\n\n2,2,2,21,1,0,0,'Name','\xE2\x82\xAC \xF0\x9F\x98\x80'\n",
         "restore-tables: line 3 refuses the input; nothing written\n"},
        {"FieldAbove255", "2,2,2,21,1,0,0,'Name','x'\n1,1,256,2,0,1,1440,'N','5'\n",
         "table.field.row: 1.256.1\tInvalid property field\nfatal error\n"
         "restore-tables: line 2 refuses the input; nothing written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.device.clearRequests();
        const auto r = console.run({"restore-tables"}, c.dump);
        EXPECT_EQ(r.exitStatus, kOutOfRangeStatus);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Other requests are allowed here; 0x1E is the one that would carry a value to a table.
        for (const auto& request : console.device.requests()) EXPECT_NE(request.code, 0x1E);
        EXPECT_EQ(console.device.state().tables.at(2).values.count({2, 2}), 0u);
    }
}

// A restore that went on after a refused line ends on that line's code: its text is the one of
// that code, not the device's last error, which the later writes cleared.
TEST_P(ConsoleTables, RestoreEndingOnARefusalPrintsThatCodesText) {
    // With this set, the successful second write replaces the device's last error, so asking the
    // device at the end would not give the text for 0x33.
    console.device.updateState([](sim::DeviceState& s) { s.lastErrorFollowsEveryAnswer = true; });
    const auto r = console.run({"restore-tables"},
                               "1,1,2,2,0,1,1440,'Session length, minutes','0'\n"
                               "2,2,2,21,1,0,0,'Name','x'\n");
    EXPECT_EQ(r.exitStatus, 0x33);
    // The code's text must be the very last line, after the count of refused lines.
    EXPECT_TRUE(r.err.ends_with("restore-tables: 1 line refused\nInvalid command parameters\n"))
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(Protocols, ConsoleTables,
                         testing::Values(sim::Protocol::V1, sim::Protocol::V2));

}  // namespace console_tables_test
}  // namespace deskrun_test

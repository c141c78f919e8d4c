// The table address parser and the table dump line format.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "deskrun_vestra/table_address.hpp"
#include "deskrun_vestra/table_dump.hpp"
#include "protocol/exceptions.hpp"

namespace deskrun {
namespace table_text_test {

// Each row gives either the parsed address or the exact exception text. A part that is not given
// stays -1, so "5.2" becomes 5, 2, -1, while an empty text or one starting with a dash gives the
// default address and no error.
TEST(TableAddress, ParsesUpToThreeNumbersOrThrowsTheComponentsText) {
    struct Case {
        const char* text;
        table_address expected;
        const char* error;  // nullptr: parsed
    };
    // Leading blanks and a plus sign are accepted, as stoul accepts them. 4294967295 is the
    // largest number that fits 32 bits, and one more is out of range. Row 65536 and field 256
    // still parse here; the device number functions are what refuse them.
    const Case cases[] = {
        {"", {}, nullptr},
        {"-a", {}, nullptr},
        {"-5.1.1", {}, nullptr},
        {"5", {5, -1, -1}, nullptr},
        {"5.2", {5, 2, -1}, nullptr},
        {"5.2.3", {5, 2, 3}, nullptr},
        {" 5.+2.0", {5, 2, 0}, nullptr},
        {"4294967295.65536.256", {4294967295, 65536, 256}, nullptr},
        {"1.2.3.4", {}, "bad read table format"},
        {"1.x", {}, "invalid stoul argument"},
        {"1.", {}, "invalid stoul argument"},
        {"1.2x", {}, "bad row number"},
        {"1.2.3x", {}, "bad field number"},
        {"1x.2", {}, "bad table number"},
        {"x", {}, "invalid stoul argument"},
        {"4294967296", {}, "stoul argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error == nullptr) {
            const auto a = parse_table_spec(c.text);
            EXPECT_EQ(a.table, c.expected.table);
            EXPECT_EQ(a.row, c.expected.row);
            EXPECT_EQ(a.field, c.expected.field);
            continue;
        }
        try {
            parse_table_spec(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.error);
            // Only the range text may arrive as out_of_range; a row expecting another text fails
            // here.
            EXPECT_STREQ(c.error, "stoul argument out of range");
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// A missing part (-1) becomes the highest number of its width, 255 or 65535, the same result as
// giving that number outright. Larger numbers must throw: cut to eight bits, 256 would turn into 0
// and 300 into 44, addressing the wrong place.
TEST(TableAddress, DeviceNumbersNeverWrap) {
    EXPECT_EQ(device_table_number(-1), 255);
    EXPECT_EQ(device_row_number(-1), 65535);
    EXPECT_EQ(device_field_number(-1), 255);
    EXPECT_EQ(device_table_number(255), 255);
    EXPECT_EQ(device_row_number(65535), 65535);
    // Caught by hand because the code and the text are checked as well as the type.
    try {
        device_table_number(256);
        ADD_FAILURE() << "no exception";
    } catch (const vestra::OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
        EXPECT_STREQ(e.what(), "Invalid property table");
    }
    EXPECT_THROW(device_row_number(65536), vestra::OutOfRangeException);
    EXPECT_THROW(device_field_number(300), vestra::OutOfRangeException);
}

TEST(TableDump, LinesAsWritten) {
    const dump_field field{1, 1, 2, 4, 0, 0, 99, "Name", "5"};
    EXPECT_EQ(format_dump_line(field), "1,1,2,4,0,0,99,'Name','5'");
    // Covers a negative minimum, a maximum beyond the signed 32-bit range and apostrophes in the
    // value, which are written unescaped.
    const dump_field text{2, 30, 2, 21, 1, -5, 4294967295, "Имя", "it's 'quoted'"};
    EXPECT_EQ(format_dump_line(text), "2,30,2,21,1,-5,4294967295,'Имя','it's 'quoted''");
    EXPECT_EQ(table_dump_header, "// table,row,field,size,type,min,max,'name','value'");

    // Apostrophes are fine in a value but not in a name, and a line break in the value would split
    // the entry over two lines.
    EXPECT_FALSE(dump_line_problem(text));
    EXPECT_TRUE(dump_line_problem({1, 1, 1, 4, 1, 0, 0, "N", "two\nlines"}));
    EXPECT_TRUE(dump_line_problem({1, 1, 1, 4, 1, 0, 0, "it's", "v"}));
}

// A line is an entry, skipped or invalid. Headers, comments and empty lines are skipped rather
// than refused, so a dump can be read back with its header in place.
TEST(TableDump, ParsesWhatItWritesAndRefusesBrokenLines) {
    using kind = parsed_dump_line::kind_type;
    struct Case {
        const char* name;
        std::string line;
        kind expected;
        // The defaults let rows that are not entries leave out the numbers and the value.
        std::uint32_t table = 0, row = 0, field = 0;
        std::string value = {};
    };
    // An entry has seven numbers before the quoted name. A trailing carriage return is dropped,
    // and in 'it's 'x'' only the outer apostrophes are removed. Table 256 and row 70000 parse
    // although no device number can hold them.
    const Case cases[] = {
        {"Plain", "1,1,2,4,0,0,99,'Name','5'", kind::entry, 1, 1, 2, "5"},
        {"ApostrophesInValue", "2,3,2,21,1,0,0,'Name','it's 'x''", kind::entry, 2, 3, 2,
         "it's 'x'"},
        {"CarriageReturn", "2,3,2,21,1,0,0,'Name','v'\r", kind::entry, 2, 3, 2, "v"},
        {"EmptyValue", "2,3,2,21,1,0,0,'Name',''", kind::entry, 2, 3, 2, ""},
        {"NegativeMinimum", "1,1,1,1,0,-5,255,'N','7'", kind::entry, 1, 1, 1, "7"},
        {"OutOfRangeNumbersStillParse", "256,70000,300,1,0,0,1,'N','7'", kind::entry, 256, 70000,
         300, "7"},
        {"Header", "// table,row,field,size,type,min,max,'name','value'", kind::skipped},
        {"Empty", "", kind::skipped},
        {"Comment", "# 1,1,1", kind::skipped},
        {"TooFewCommas", "1,1,2,4,0,0,'Name','5'", kind::invalid},
        {"NoDigits", "1,x,2,4,0,0,99,'Name','5'", kind::invalid},
        {"MaximumAbove32Bits", "1,1,2,4,0,0,4294967296,'Name','5'", kind::invalid},
        {"NoOpeningApostrophe", "1,1,2,4,0,0,99,Name,'5'", kind::invalid},
        {"ValueWithoutApostrophes", "1,1,2,4,0,0,99,'Name',5", kind::invalid},
        {"OneApostropheForTheValue", "1,1,2,4,0,0,99,'Name','5", kind::invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_dump_line(c.line);
        EXPECT_EQ(parsed.kind, c.expected);
        // The remaining members are compared for entries only.
        if (c.expected != kind::entry) continue;
        EXPECT_EQ(parsed.table, c.table);
        EXPECT_EQ(parsed.row, c.row);
        EXPECT_EQ(parsed.field, c.field);
        EXPECT_EQ(parsed.value, c.value);
    }
}

}  // namespace table_text_test
}  // namespace deskrun

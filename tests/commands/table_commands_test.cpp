// Table and settings commands: the answer readers on hand-made answers, the wire bytes and
// refusals of every facade method, and the methods end to end against the simulator over TCP
// in V1 and V2.
#include "commands/table_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace table_commands_test {

using test::FacadeBench;
using namespace test::family;

// A 40-byte name field holding `name`.
Bytes nameField(const std::string& name) {
    // The field is filled up with zeros on the right: "Field" becomes five letters and 35 zeros. A
    // name of exactly 40 characters leaves no zero at all, which one of the tests relies on, and a
    // longer one would be cut by the resize.
    Bytes field(name.begin(), name.end());
    field.resize(40, 0);
    return field;
}

// ---- Readers --------------------------------------------------------------------------------

TEST(ReadTableReader, ReadsAsTheCommandAsked) {
    struct Case {
        const char* name;
        bool isNumber;
        std::uint32_t size;
        Bytes data;
        std::uint32_t number;
        std::string text;
    };
    // Numbers are read low byte first, and only the lowest four bytes reach the result, so FF FF
    // in the fifth and sixth places is dropped without an error. A number of size 0 reads nothing,
    // even with 55 waiting. Text stops at whichever comes first: a zero byte, the size asked for,
    // or the end of the answer.
    const std::vector<Case> cases{
        {"NumberOfTwoBytes", true, 2, {0x34, 0x12}, 0x1234, ""},
        {"NumberOfSixBytes", true, 6, {0x04, 0x03, 0x02, 0x01, 0x00, 0x00}, 0x01020304, ""},
        {"NumberWiderThan32BitsByItsLowFour",
         true,
         6,
         {0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF},
         0x01020304,
         ""},
        {"NumberOfNoBytes", true, 0, {0x55}, 0, ""},
        {"TextUpToItsZeroByte", false, 5, {0x41, 0x42, 0x00, 0x43, 0x44}, 0, "AB"},
        {"TextUpToItsSize", false, 5, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46}, 0, "ABCDE"},
        {"TextUpToTheAnswersEnd", false, 5, {0x41, 0x42}, 0, "AB"},
        {"TextOfNoBytes", false, 5, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes answer = concat({0x1F, 0x00}, c.data);
        ByteStream stream(answer);
        // Reading has to start at the head of the answer, so that 1F and the result byte are
        // consumed before the value.
        stream.setReadPosition(0);
        // The answer carries neither the kind nor the size of the value, only its bytes. The
        // command object that asked must therefore also do the reading, because its own isNumber
        // and size decide what the bytes mean.
        const auto r = ReadTableCommand(1, 1, 1, 1, c.isNumber, c.size).readResponse(stream);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.isString, !c.isNumber);
        EXPECT_EQ(r.size, c.size);
    }
}

TEST(ReadTableReader, RefusesWhatItCannotReadWhole) {
    struct Case {
        const char* name;
        std::uint32_t size;
        Bytes data;
    };
    // A number with missing bytes would be a different number, so three bytes for a size of 4
    // throw. Text is treated more gently: the previous test accepts two characters for a size of
    // 5.
    const std::vector<Case> cases{
        {"NumberShorterThanItsSize", 4, {0x01, 0x02, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes answer = concat({0x1F, 0x00}, c.data);
        ByteStream stream(answer);
        stream.setReadPosition(0);
        EXPECT_THROW(ReadTableCommand(1, 1, 1, 1, true, c.size).readResponse(stream),
                     OutOfRangeException);
    }
}

// The bytes 41 42 after the error code would read as "AB", but the text must stay empty. Kind and
// size come from the command, not from the answer, so they are set even on a refusal and a caller
// can still see what was asked.
TEST(ReadTableReader, RefusalKeepsWhatTheCommandAskedFor) {
    Bytes answer{0x1F, 0x33, 0x41, 0x42};
    ByteStream stream(answer);
    stream.setReadPosition(0);
    const auto r = ReadTableCommand(1, 1, 1, 1, false, 7).readResponse(stream);
    EXPECT_EQ(r.error, 0x33);
    EXPECT_TRUE(r.isString);
    EXPECT_EQ(r.size, 7u);
    EXPECT_EQ(r.text, "");
}

TEST(TableStructureReader, NameEndsAtItsFirstZeroAndTheCountsFollowTheField) {
    // After the 40-byte name come a two-byte row count and a one-byte field count: 1E 00 is 30
    // rows and 0C is 12 fields. The counts sit at a fixed distance, so the reader must skip the
    // rest of the name field after its first zero.
    const auto r = readAnswer<TableStructureFields>(
        concat(concat({0x2D, 0x00}, nameField("Thirteen char")), {0x1E, 0x00, 0x0C}), 0x2D);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.name, "Thirteen char");
    EXPECT_EQ(r.rowCount, 30);
    EXPECT_EQ(r.fieldCount, 12);

    // With 40 characters there is no zero to stop at, and the name has to end with the field.
    // Otherwise the count byte 01 behind it would be taken into the text.
    const std::string full(40, 'N');
    const auto noZero = readAnswer<TableStructureFields>(
        concat(concat({0x2D, 0x00}, nameField(full)), {0x01, 0x00, 0x02}), 0x2D);
    EXPECT_EQ(noZero.name, full);
}

TEST(TableStructureReader, ShortNameFieldFailsWithItsOwnCode) {
    // EXPECT_THROW would check only the type, and here the code matters: a name field of 39 bytes
    // gives -11, not the -9 of the other short answers. ADD_FAILURE covers the case in which
    // nothing is thrown.
    try {
        readAnswer<TableStructureFields>(concat({0x2D, 0x00}, Bytes(39, 'A')), 0x2D);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -11);
    }
}

TEST(FieldStructureReader, RangeOnlyForNumberFieldsOfOneTwoOrFourBytes) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t size;
        Bytes tail;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> range;  // empty: -9
    };
    // The tail holds the minimum and then the maximum, each as wide as the field: 01 00 E8 03 for
    // size 2 is 1 and 1000. For text, or for a size such as 3, the same kind of tail is left
    // unread and both limits stay 0. A tail cut inside the maximum throws, since half a range is
    // of no use.
    const std::vector<Case> cases{
        {"TwoBytes", 0, 2, {0x01, 0x00, 0xE8, 0x03}, std::pair{1ULL, 1000ULL}},
        {"OneByte", 0, 1, {0x00, 0xFF}, std::pair{0ULL, 255ULL}},
        {"FourBytes",
         0,
         4,
         {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
         std::pair{0ULL, 0xFFFFFFFFULL}},
        {"TextWhateverFollows", 1, 2, {0x01, 0x00, 0xE8, 0x03}, std::pair{0ULL, 0ULL}},
        {"ThreeBytes", 0, 3, {0x01, 0x00, 0x00, 0xE8, 0x03, 0x00}, std::pair{0ULL, 0ULL}},
        {"RangeCutOff", 0, 2, {0x01, 0x00, 0xE8}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the head come the 40-byte name, one byte of type, one of size, and only then the
        // range. Type and size have to be read first, because they decide whether a range follows
        // and how wide it is.
        const Bytes answer =
            concat(concat(concat({0x2E, 0x00}, nameField("Field")), {c.type, c.size}), c.tail);
        if (!c.range) {
            EXPECT_THROW(readAnswer<TableFieldStructureFields>(answer, 0x2E), OutOfRangeException);
            continue;
        }
        const auto r = readAnswer<TableFieldStructureFields>(answer, 0x2E);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.name, "Field");
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.minValue, c.range->first);
        EXPECT_EQ(r.maxValue, c.range->second);
    }
}

Bytes withPassword(std::uint8_t code, Bytes rest = {}) {
    // The bench's default password is 1, sent as four bytes low first, directly after the command
    // code. With no `rest` this is already the complete request, as for initTables().
    return concat({code, 0x01, 0x00, 0x00, 0x00}, rest);
}

// 1E, password, table 1, row 2, field 3, then the value.
Bytes tableWrite(Bytes value) {
    // The row takes two bytes, low first, and the table and field one each. A value of 04 03 thus
    // gives 1E 01 00 00 00 01 02 00 03 04 03.
    return withPassword(0x1E, concat({0x01, 0x02, 0x00, 0x03}, value));
}

// A value is sent in exactly the size asked for. Numbers go low byte first and are widened with
// zeros, so 0x01020304 in six bytes ends in 00 00. Text is filled with zeros up to its size, and a
// zero inside it does not end it. The explicit std::uint32_t and std::string pick the overload of
// writeTable(). Dates send the year as its distance from 2000, so 2025 is 0x19.
const std::vector<RequestCase> kRequests{
    {"WriteNumberOfTwoBytes",
     [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::uint32_t{0x0304}, 2); },
     tableWrite({0x04, 0x03})},
    {"WriteNumberOfFourBytes",
     [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::uint32_t{0x01020304}, 4); },
     tableWrite({0x04, 0x03, 0x02, 0x01})},
    {"WriteNumberOfSixBytes",
     [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::uint32_t{0x01020304}, 6); },
     tableWrite({0x04, 0x03, 0x02, 0x01, 0x00, 0x00})},
    {"WriteNumberOfNoBytes",
     [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::uint32_t{0}, 0); }, tableWrite({})},
    {"WriteShortText", [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::string("ABC"), 5); },
     tableWrite({0x41, 0x42, 0x43, 0x00, 0x00})},
    {"WriteFullText",
     [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::string("ABCDE"), 5); },
     tableWrite({0x41, 0x42, 0x43, 0x44, 0x45})},
    {"WriteTextBytesUnchanged",
     [](NativeFiscalPrinter& p) { p.writeTable(1, 2, 3, std::string("\xCF\xF0\x00\xFF", 4), 4); },
     tableWrite({0xCF, 0xF0, 0x00, 0xFF})},
    {"Read", [](NativeFiscalPrinter& p) { p.readTable(1, 0x0102, 3, true, 4); },
     withPassword(0x1F, {0x01, 0x02, 0x01, 0x03})},
    {"TableStructure", [](NativeFiscalPrinter& p) { p.tableStructure(7); },
     withPassword(0x2D, {7})},
    {"FieldStructure", [](NativeFiscalPrinter& p) { p.tableFieldStructure(7, 9); },
     withPassword(0x2E, {7, 9})},
    {"InitTables", [](NativeFiscalPrinter& p) { p.initTables(); }, withPassword(0x24)},
    {"ResetSummary", [](NativeFiscalPrinter& p) { p.resetSummary(); }, withPassword(0x27)},
    {"PointPosition", [](NativeFiscalPrinter& p) { p.setPointPosition(1); },
     withPassword(0x20, {0x01})},
    {"Time", [](NativeFiscalPrinter& p) { p.timeProgramm(localTime(2025, 2, 5, 13, 7, 9)); },
     withPassword(0x21, {0x0D, 0x07, 0x09})},
    {"Date", [](NativeFiscalPrinter& p) { p.dateProgramm(localTime(2025, 2, 5, 13, 7, 9)); },
     withPassword(0x22, {0x05, 0x02, 0x19})},
    // Ten minutes after local midnight the UTC date is still the day before.
    {"DateIsTheLocalDay",
     [](NativeFiscalPrinter& p) { p.dateConfirmation(localTime(2025, 2, 5, 0, 10, 0)); },
     withPassword(0x23, {0x05, 0x02, 0x19})},
    {"ServiceCenterPassword", [](NativeFiscalPrinter& p) { p.setNewSCPassword(0x01020304); },
     withPassword(0xF3, {0x04, 0x03, 0x02, 0x01})},
};

// Values that do not fit their field or range.
const std::vector<RefusalCase> kRefusals{
    {"NumberWiderThanItsField",
     [](NativeFiscalPrinter& p) {
         // Cutting 0x01020304 down to two bytes would quietly store 0x0304, a different setting,
         // so the call has to end in an error instead.
         return p.writeTable(1, 2, 3, std::uint32_t{0x01020304}, 2).error;
     }},
    {"NumberIntoNoBytes",
     [](NativeFiscalPrinter& p) { return p.writeTable(1, 2, 3, std::uint32_t{1}, 0).error; }},
    {"TextLongerThanItsField",
     [](NativeFiscalPrinter& p) { return p.writeTable(1, 2, 3, std::string("ABCDEFG"), 5).error; }},
    {"SizeNoFrameCarries",
     [](NativeFiscalPrinter& p) { return p.writeTable(1, 2, 3, std::string("A"), 0x10000).error; }},
    {"HugeNumberSize",
     [](NativeFiscalPrinter& p) {
         // The size is checked as given, before it is used as a length: 0xFFFFFFFF must lead to an
         // error and not to an attempt to build a value of that many bytes.
         return p.writeTable(1, 2, 3, std::uint32_t{1}, 0xFFFFFFFF).error;
     }},
    {"DateBefore2000",
     [](NativeFiscalPrinter& p) {
         // The year travels as one byte counted from 2000. For 1999 that would be -1, which a byte
         // turns into 255, the year 2255.
         return p.dateProgramm(localTime(1999, 12, 31, 12, 0, 0)).error;
     }},
    {"DateAfter2255",
     [](NativeFiscalPrinter& p) {
         // This is the other end of the same byte: 2256 - 2000 is 256, one more than it can hold,
         // and would wrap round to the year 2000.
         return p.dateConfirmation(localTime(2256, 1, 1, 12, 0, 0)).error;
     }},
};

// ---- Answers through the facade --------------------------------------------------------------

const auto kSomeTime = localTime(2025, 2, 5, 13, 7, 9);

// The number after the code is the count of data bytes a complete answer needs. It is 0 for
// commands that only confirm, and those rows pass plain `true` to outcome() because the response
// has no fields of its own to check.
const std::vector<MethodCase> kMethods{
    {"WriteNumber", 0x1E, 0,
     [](NativeFiscalPrinter& p) {
         return outcome(p.writeTable(1, 1, 1, std::uint32_t{1}, 1), true);
     }},
    {"WriteText", 0x1E, 0,
     [](NativeFiscalPrinter& p) {
         return outcome(p.writeTable(1, 1, 3, std::string("A"), 10), true);
     }},
    {"ReadNumber", 0x1F, 4,
     [](NativeFiscalPrinter& p) {
         // Two sizes are right here. With an answer, even a refusal, the command stores the 4 it
         // was asked for; with error -1 no answer was read and the default 1 remains. isString is
         // false both ways, since a number was requested.
         const auto r = p.readTable(1, 1, 4, true, 4);
         // Without an answer the size stays the default 1 (see ReadTableWithoutAnswer).
         return outcome(r, r.number == 0 && r.text.empty() && !r.isString &&
                               r.size == (r.error == -1 ? 1u : 4u));
     }},
    {"TableStructure", 0x2D, 43,
     [](NativeFiscalPrinter& p) {
         // The 43 bytes are the 40-byte name, two for the row count and one for the field count.
         const auto r = p.tableStructure(1);
         return outcome(r, r.name.empty() && r.rowCount == 0 && r.fieldCount == 0);
     }},
    {"FieldStructure", 0x2E, 42,
     [](NativeFiscalPrinter& p) {
         // The 42 bytes are the name, the type and the size. The range behind them is not part of
         // the minimum, because text fields and some number sizes do without it.
         const auto r = p.tableFieldStructure(1, 2);
         return outcome(
             r, r.name.empty() && r.type == 0 && r.size == 0 && r.minValue == 0 && r.maxValue == 0);
     }},
    {"InitTables", 0x24, 0, [](NativeFiscalPrinter& p) { return outcome(p.initTables(), true); }},
    {"ResetSummary", 0x27, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.resetSummary(), true); }},
    {"PointPosition", 0x20, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.setPointPosition(0), true); }},
    {"Time", 0x21, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.timeProgramm(kSomeTime), true); }},
    {"Date", 0x22, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.dateProgramm(kSomeTime), true); }},
    {"DateConfirmation", 0x23, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.dateConfirmation(kSomeTime), true); }},
    {"ServiceCenterPassword", 0xF3, 0,
     [](NativeFiscalPrinter& p) { return outcome(p.setNewSCPassword(5), true); }},
};

// Without an answer the read has nothing of the command's: the defaults stand.
TEST(ReadTableWithoutAnswer, KeepsTheDefaultKindAndSize) {
    // Disconnecting first makes the exchange fail before an answer exists. The facade then returns
    // a fresh response with error -1 and the command code: text of size 10 was asked for, yet
    // isString is false and size is 1. Callers must look at the error before trusting either
    // field.
    FacadeBench bench(sim::Protocol::V1);
    bench.printer->disconnect();
    const auto r = bench.printer->readTable(1, 1, 3, false, 10);
    EXPECT_EQ(r.error, -1);
    EXPECT_EQ(r.code, 0x1F);
    EXPECT_FALSE(r.isString);
    EXPECT_EQ(r.size, 1u);
}

// ---- End to end -------------------------------------------------------------------------------

using TableEndToEnd = OnDevice<>;

TEST_P(TableEndToEnd, DescribesTablesAndFieldsAsTheDeviceKeepsThem) {
    // The tables are copied once and then walked, so the loop's references stay valid while the
    // printer goes on talking to the device.
    const auto state = bench.device.state();
    for (const auto& [number, table] : state.tables) {
        SCOPED_TRACE(int(number));
        const auto t = printer.tableStructure(number);
        ASSERT_EQ(t.error, 0);
        EXPECT_EQ(t.name, table.name);
        EXPECT_EQ(t.rowCount, table.rowCount);
        EXPECT_EQ(t.fieldCount, table.fields.size());
        // Fields are numbered from 1 on the wire and stored from 0, hence f - 1 below. The last
        // valid number equals the count that tableStructure() has just returned.
        for (std::uint8_t f = 1; f <= table.fields.size(); ++f) {
            SCOPED_TRACE(int(f));
            const auto& expected = table.fields[f - 1];
            const auto d = printer.tableFieldStructure(number, f);
            ASSERT_EQ(d.error, 0);
            EXPECT_EQ(d.name, expected.name);
            EXPECT_EQ(d.type, expected.type);
            EXPECT_EQ(d.size, expected.size);
            EXPECT_EQ(d.minValue, expected.minValue);
            EXPECT_EQ(d.maxValue, expected.maxValue);
        }
    }
    EXPECT_EQ(printer.tableStructure(99).error, 0x5D);  // table undefined
}

// Each value is written with the size and kind the field description gives, then read back.
TEST_P(TableEndToEnd, WrittenValuesReadBack) {
    struct Case {
        std::uint8_t table;
        std::uint16_t row;
        std::uint8_t field;
        std::optional<std::uint32_t> number;  // empty: `text`
        std::string text;
    };
    // The numbers include 1440, which needs two bytes, and 0xFFFFFFFF, which fills all four. The
    // texts include one that is shorter than its field or just fits it, and both must come back
    // without padding. A row holds either a number or a text, and the unused one doubles as the
    // expected default.
    const std::vector<Case> cases{
        {1, 1, 1, 1, ""},
        {1, 1, 2, 1440, ""},
        {1, 1, 3, std::nullopt, "\xCA\xE0\xF1\xF1\xE0"},  // cp1251 bytes, unchanged
        {1, 1, 4, 0xFFFFFFFF, ""},
        {2, 3, 1, 12345678, ""},
        {2, 3, 2, std::nullopt, std::string(21, 'Z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + "." + std::to_string(c.row) + "." +
                     std::to_string(c.field));
        const auto d = printer.tableFieldStructure(c.table, c.field);
        ASSERT_EQ(d.error, 0);
        const bool isNumber = d.type != TableFieldStructureFields::kTextType;
        // This has to be an ASSERT: the next statement dereferences c.number whenever the device
        // describes a number field, and a row with no number would make that undefined behaviour.
        ASSERT_EQ(isNumber, c.number.has_value());
        const auto written = isNumber
                                 ? printer.writeTable(c.table, c.row, c.field, *c.number, d.size)
                                 : printer.writeTable(c.table, c.row, c.field, c.text, d.size);
        ASSERT_EQ(written.error, 0);
        // The read has to be given the same kind and size as the write, because the answer itself
        // carries neither and other values would read the same bytes differently.
        const auto r = printer.readTable(c.table, c.row, c.field, isNumber, d.size);
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.code, 0x1F);
        EXPECT_EQ(r.isString, !isNumber);
        EXPECT_EQ(r.size, d.size);
        EXPECT_EQ(r.number, c.number.value_or(0));
        EXPECT_EQ(r.text, c.text);
    }
    // Outside the field's range the device refuses, and the value stays.
    EXPECT_EQ(printer.writeTable(1, 1, 2, std::uint32_t{0}, 2).error, 0x33);
    // The stored 1440 from the second row above is still there, which shows that the refused write
    // of 0 changed nothing. The case depends on that row having run first.
    EXPECT_EQ(printer.readTable(1, 1, 2, true, 2).number, 1440u);

    ASSERT_EQ(printer.initTables().error, 0);
    // Initialising the tables puts this field back to 0, a value that writeTable() was refused for
    // just before. The counter on the next line shows that the device carried out the command
    // once.
    EXPECT_EQ(printer.readTable(1, 1, 2, true, 2).number, 0u);
    EXPECT_EQ(bench.device.state().tableInitializations, 1u);
}

TEST_P(TableEndToEnd, ClockAndDateWithItsConfirmation) {
    const auto when = localTime(2025, 2, 5, 13, 7, 9);
    ASSERT_EQ(printer.timeProgramm(when).error, 0);
    ASSERT_EQ(printer.dateProgramm(when).error, 0);
    // Setting a date takes two commands, and the confirmation must name the same day as
    // dateProgramm(). The device's date is therefore read only after both have succeeded.
    ASSERT_EQ(printer.dateConfirmation(when).error, 0);
    const auto state = bench.device.state();
    EXPECT_EQ(state.time.hour, 13);
    EXPECT_EQ(state.time.minute, 7);
    EXPECT_EQ(state.time.second, 9);
    EXPECT_EQ(state.date.day, 5);
    EXPECT_EQ(state.date.month, 2);
    EXPECT_EQ(state.date.year, 25);

    // A confirmation of another day leaves the device's date alone.
    ASSERT_EQ(printer.dateProgramm(localTime(2025, 3, 1, 12, 0, 0)).error, 0);
    EXPECT_EQ(printer.dateConfirmation(localTime(2025, 3, 2, 12, 0, 0)).error, 0x33);
    // The month is still February although 1 March was programmed successfully. Programming alone
    // does not move the date, and the failed confirmation for 2 March does not either.
    EXPECT_EQ(bench.device.state().date.month, 2);
}

TEST_P(TableEndToEnd, SettingsWithCommandsOfTheirOwn) {
    ASSERT_EQ(printer.setPointPosition(0).error, 0);
    EXPECT_EQ(bench.device.state().pointPosition, 0);
    // A position of 7 is passed on rather than stopped in the facade's arguments, and the refusal
    // 0x33 comes back in the response like other device errors.
    EXPECT_EQ(printer.setPointPosition(7).error, 0x33);

    ASSERT_EQ(printer.resetSummary().error, 0);
    EXPECT_EQ(bench.device.state().generalClearings, 1u);

    // Run under the service-centre password in place of the operator's, as its callers do.
    EXPECT_EQ(printer.setNewSCPassword(777).error, 0x4F);
    // The password belongs to the printer object and goes out with the commands that follow, so
    // the same call that just failed with 0x4F now succeeds. It is not put back afterwards, so
    // operator commands added below this point would run under the service-centre password.
    printer.setPassword(bench.device.state().serviceCenterPassword);
    ASSERT_EQ(printer.setNewSCPassword(777).error, 0);
    EXPECT_EQ(bench.device.state().serviceCenterPassword, 777u);
}

// The new service-centre password is a secret of its own, like the operator's.
TEST(SetNewSCPasswordCommand, MasksBothPasswords) {
    // The first value is the password the command runs under and the second the one it sets. They
    // differ in each byte, so if one of them shows up unmasked it is clear which.
    expectBothPasswordsMasked(SetNewSCPasswordCommand(0x01020304, 0xA1B2C3D4));
}

// The tables share their names with those of the status tests, and the enclosing namespace keeps
// them apart. The label Table and the namespace should stay distinct for each family when a new
// one is added.
VESTRA_FAMILY_REQUESTS(Table, kRequests);
VESTRA_FAMILY_REFUSALS(Table, kRefusals);
VESTRA_FAMILY_METHODS(Table, kMethods);
// TableEndToEnd runs once for each protocol. Each run gets its own fixture and with it a new
// device, which is why the tests can expect counters of exactly 1.
INSTANTIATE_TEST_SUITE_P(Tcp, TableEndToEnd, kProtocols, protocolName);

}  // namespace table_commands_test
}  // namespace vestra

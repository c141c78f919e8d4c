// The table accessor of the device object over the simulator: what it sends and under which
// password, its caches, the resend while the device prints, the value checks and the table count;
// then the device object's table slots, date setting and error recovery built on it.
#include "device/device_tables.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "protocol/exceptions.hpp"
#include "tests/device/device_bench.hpp"
#include "tests/support/local_time.hpp"

namespace vestra {
namespace {

using test::DeviceBench;
using test::localTime;
using Keys = std::vector<std::uint16_t>;
using Bytes = std::vector<std::uint8_t>;

// A table of the simulated device with one field per given description and one row.
sim::DeviceState::SettingsTable simTable(std::string name, std::uint16_t rows,
                                         std::vector<sim::DeviceState::TableField> fields) {
    // The last member, the stored values, starts empty, so a cell counts as never written until a
    // test or a command fills it.
    return {std::move(name), rows, std::move(fields), {}};
}

// Fields of every size the value checks care about.
sim::DeviceState checkedState() {
    // Two rows let the cases below write accepted and refused values to different cells. Fields 1
    // to 4 are numbers of one to four bytes, each with the largest maximum its size allows; field
    // 5 is text of 40 bytes.
    sim::DeviceState s;
    s.tables = {{1, simTable("Sizes", 2,
                             {{"One byte", 0, 1, 0, 255},
                              {"Two bytes", 0, 2, 0, 65535},
                              {"Three bytes", 0, 3, 0, 16777215},
                              {"Four bytes", 0, 4, 0, 0xFFFFFFFF},
                              {"Forty bytes", 1, 40, 0, 0}})}};
    return s;
}

// Requests with this command code, in order.
std::vector<sim::RecordedRequest> requestsOf(const sim::DeviceSimulator& device,
                                             std::uint16_t code) {
    // The requests are copied, so the result stays usable after clearRequests().
    std::vector<sim::RecordedRequest> found;
    for (const auto& r : device.requests()) {
        if (r.code == code) found.push_back(r);
    }
    return found;
}

// The stored bytes of a field of the simulated device, or nullopt when never written.
std::optional<Bytes> storedValue(const sim::DeviceSimulator& device, std::uint8_t table,
                                 std::uint16_t row, std::uint8_t field) {
    // The state is copied into a local because the reference and the iterator below point into it.
    // A table that does not exist makes at() throw, while a cell that was never written gives
    // nullopt.
    const auto state = device.state();
    const auto& values = state.tables.at(table).values;
    const auto it = values.find({row, field});
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// Turns the outcome of a call into a number that can be compared: 0 when nothing is thrown,
// otherwise the code of the Exception. Exceptions of other types pass through and fail the test.
std::int32_t codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.code();
    }
    return 0;
}

// Runs its tests once per protocol version given by the parameter. The request log is cleared
// after connect(), so the key lists in the tests start with the first table command. The optional
// state lets a derived fixture bring its own tables.
class TablesOnDevice : public testing::TestWithParam<sim::Protocol> {
  protected:
    explicit TablesOnDevice(sim::DeviceState state = {}) : bench(std::move(state), GetParam()) {
        bench.printer->getNative().connect();
        bench.device.clearRequests();
    }
    DeviceTables& tables() { return bench.printer->getTables(); }

    DeviceBench bench;
};

// Structures are asked for once; the password of each command follows the user type, the
// structure commands always carry the administrator's.
TEST_P(TablesOnDevice, FirstReadDescribesThenOnlyReads) {
    // Four different passwords are in play, so a mix-up shows: 30 for the system administrator, 7
    // for the operator, 29 for the tax inspector and 5 on the native facade.
    bench.printer->setPassword(7);  // the operator's password, user type 1
    bench.printer->setTaxPassword(29);
    bench.printer->getNative().setPassword(5);
    EXPECT_EQ(tables().readTableString(2, 1, 2, DeviceContext::kSysAdmin), "Кассир 1");
    // The first access needs the table structure (0x2D) and the field structure (0x2E) before the
    // read itself (0x1F).
    EXPECT_EQ(bench.requestKeys(), (Keys{0x2D, 0x2E, 0x1F}));
    for (const auto& r : bench.device.requests()) EXPECT_EQ(r.password, 30u);

    bench.device.clearRequests();
    EXPECT_EQ(tables().readTableString(2, 1, 2, DeviceContext::kOperator), "Кассир 1");
    // Row 3 has no stored value; it reads as an empty string and needs no new structure request,
    // since the field description is shared by all rows.
    EXPECT_EQ(tables().readTableString(2, 3, 2, DeviceContext::kOperator), "");
    EXPECT_EQ(bench.requestKeys(), (Keys{0x1F, 0x1F}));
    for (const auto& r : bench.device.requests()) EXPECT_EQ(r.password, 7u);
    // The row takes two bytes, low byte first, so row 3 is sent as 3, 0.
    EXPECT_EQ(requestsOf(bench.device, 0x1F)[1].data, (Bytes{2, 3, 0, 2}));

    bench.device.clearRequests();
    tables().writeTableString(2, 3, 2, "Петров", DeviceContext::kTaxInspector);
    // The write uses the structures cached by the reads, so a single command goes out even though
    // the user type has changed.
    EXPECT_EQ(bench.requestKeys(), (Keys{0x1E}));
    EXPECT_EQ(bench.device.requests()[0].password, 29u);  // the tax inspector's password
    // Every guard put the facade's own password back.
    EXPECT_EQ(bench.printer->getNative().getPassword(), 5u);
    // The text is sent in cp1251, one byte per letter, and filled up with zeros to the 21 bytes of
    // the field.
    const Bytes petrov{0xCF, 0xE5, 0xF2, 0xF0, 0xEE, 0xE2};
    Bytes expected = petrov;
    expected.resize(21, 0);
    EXPECT_EQ(storedValue(bench.device, 2, 3, 2), expected);
}

TEST_P(TablesOnDevice, NumbersReadAsDigitsAndTextsAsNumbers) {
    // Field 4 is numeric: the same stored bytes come back as digits through the string read and as
    // a value through the integer read.
    tables().writeTableInt(1, 1, 4, 123456, DeviceContext::kSysAdmin);
    EXPECT_EQ(tables().readTableString(1, 1, 4, DeviceContext::kSysAdmin), "123456");
    EXPECT_EQ(tables().readTableInt(1, 1, 4, DeviceContext::kSysAdmin), 123456u);

    struct Case {
        const char* text;
        std::optional<std::uint64_t> number;
    };
    // Reading text as a number skips leading blanks and stops at the first character that is not a
    // digit, so "  42abc" gives 42. Text without leading digits, including empty text, raises -9
    // instead of giving 0.
    for (const Case& c :
         {Case{"  42abc", 42}, Case{"7", 7}, Case{"abc", std::nullopt}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        tables().writeTableString(1, 1, 3, c.text, DeviceContext::kSysAdmin);
        if (c.number) {
            EXPECT_EQ(tables().readTableInt(1, 1, 3, DeviceContext::kSysAdmin), *c.number);
        } else {
            try {
                tables().readTableInt(1, 1, 3, DeviceContext::kSysAdmin);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.code(), -9);
                EXPECT_STREQ(e.what(), "can't convert string to unsigned long");
            }
        }
    }
}

// 80 is answered while the device prints: the same command goes again, within the limit.
TEST_P(TablesOnDevice, BusyAnswersAreResentWithinTheLimit) {
    // Fetches the structures beforehand, so that the counts below contain nothing but field
    // commands.
    tables().getFieldDescription(1, 4);
    bench.device.updateState([](sim::DeviceState& s) {
        // Low byte first: 0x39 + 0x30 * 256 = 57 + 12288 = 12345.
        s.tables.at(1).values[{1, 4}] = {0x39, 0x30, 0, 0};
    });
    bench.device.clearRequests();
    // Two busy answers and then a normal one: the read goes out three times and the caller sees no
    // error.
    bench.device.updateFaults([](sim::Faults& f) { f.busy = 2; });
    EXPECT_EQ(tables().readTableInt(1, 1, 4, DeviceContext::kSysAdmin), 12345u);
    EXPECT_EQ(bench.requestKeys(), (Keys{0x1F, 0x1F, 0x1F}));

    bench.device.clearRequests();
    bench.device.updateFaults([](sim::Faults& f) { f.busy = sim::Faults::kAlways; });
    // The limit counts resends, not sends: one first attempt plus 4 resends gives the five 0x1E
    // requests below. Thirty seconds is long enough for the count to be what ends the loop.
    tables().setBusyResendLimit(4, std::chrono::seconds(30));
    EXPECT_EQ(codeOf([&] { tables().writeTableInt(1, 1, 4, 1, DeviceContext::kSysAdmin); }), 80);
    EXPECT_EQ(bench.requestKeys(), Keys(5, 0x1E));

    bench.device.clearRequests();
    // Now the time is the limit that ends the loop: a million resends would not fit into 200 ms.
    tables().setBusyResendLimit(1000000, std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(codeOf([&] { tables().readTableInt(1, 1, 4, DeviceContext::kSysAdmin); }), 80);
    // The bound is far above 200 ms to tolerate a slow machine. The check after it proves that at
    // least one resend took place before the code 80 was raised.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_GE(bench.device.requests().size(), 2u);
}

TEST_P(TablesOnDevice, TableCountAsksUntilTheFirstUndefinedTable) {
    // A first refusal other than "undefined" is raised and nothing is settled.
    bench.device.overrideAnswer(0x2D, sim::Answer{0x33, {}});
    // Had the refusal been taken for the end of the list, a count would have been cached here and
    // the full scan below would send nothing.
    EXPECT_EQ(codeOf([&] { tables().getTableCount(); }), 0x33);
    bench.device.clearOverrides();

    // Together with tables 1 and 2 of the default state this gives an unbroken run from 1 to 24.
    // Table 30 lies behind the gap at 25 and must not be counted.
    bench.device.updateState([](sim::DeviceState& s) {
        for (unsigned t = 3; t <= 24; ++t) {
            s.tables[static_cast<std::uint8_t>(t)] = simTable("T", 1, {{"F", 0, 1, 0, 255}});
        }
        s.tables.erase(25);
        s.tables[30] = simTable("After a gap", 1, {{"F", 0, 1, 0, 255}});
    });
    bench.device.clearRequests();
    EXPECT_EQ(tables().getTableCount(), 24);
    // One 0x2D per table from 1 to 25; the refusal for 25 ends the scan, so the count is 24.
    EXPECT_EQ(bench.requestKeys(), Keys(25, 0x2D));
    EXPECT_EQ(requestsOf(bench.device, 0x2D).back().data, (Bytes{25}));
    bench.device.clearRequests();
    // The count is remembered, and so are the descriptions received during the scan: table 24 is
    // described without another request.
    EXPECT_EQ(tables().getTableCount(), 24);
    EXPECT_EQ(tables().getTableDescription(24).getName(), "T");
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST_P(TablesOnDevice, DeviceRefusalsRaiseTheirCodeAndKeepTheCaches) {
    // 0x5D is 93, the device's answer for a table it does not have.
    EXPECT_EQ(codeOf([&] { tables().readTableString(9, 1, 1, DeviceContext::kSysAdmin); }), 0x5D);
    EXPECT_EQ(bench.requestKeys(), (Keys{0x2D}));  // no field access for an unknown table

    // A password the device does not know: 79, and the facade's password is back.
    bench.printer->getNative().setPassword(1);
    // The accessor takes the administrator's password from the printer at the time of the call, so
    // changing it here affects the next command and setting it back is enough to recover.
    bench.printer->setSysAdminPassword(31);
    EXPECT_EQ(codeOf([&] { tables().readTableString(1, 1, 1, DeviceContext::kSysAdmin); }), 0x4F);
    EXPECT_EQ(bench.printer->getNative().getPassword(), 1u);
    bench.printer->setSysAdminPassword(30);
    // The same call as the refused one now succeeds, so the refusal left no bad entry in the
    // caches. A numeric cell holding zero reads as "0", not as an empty string.
    EXPECT_EQ(tables().readTableString(1, 1, 1, DeviceContext::kSysAdmin), "0");
    const auto& described = tables().getFieldDescription(2, 2);
    EXPECT_EQ(described.getName(), "Name");
    EXPECT_EQ(described.getSize(), 21);
    EXPECT_TRUE(described.isText());
}

// The table count, field accesses and plain commands from three threads: every path takes the
// protocol's lock before the accessor's, so none waits on another for good.
TEST_P(TablesOnDevice, ThreadsNeverWaitOnEachOther) {
    std::vector<std::thread> threads;
    // The threads only count mismatches; the total is checked after all of them have been joined.
    std::atomic<int> failures{0};
    threads.emplace_back([&] {
        // Tables 1 and 2 are the whole default state, so the scan ends at table 3.
        if (tables().getTableCount() != 2) ++failures;
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            if (tables().readTableString(2, 1, 2, DeviceContext::kSysAdmin) != "Кассир 1") {
                ++failures;
            }
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            if (bench.printer->getNative().readShortStatus().error != 0) ++failures;
        }
    });
    // The lambdas capture locals by reference, so the threads must end before the test does. A
    // lock taken in the wrong order would leave a join waiting.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

// The tests expect the same commands, data and passwords under both protocol versions.
INSTANTIATE_TEST_SUITE_P(Protocols, TablesOnDevice,
                         testing::Values(sim::Protocol::V1, sim::Protocol::V2));

// Works on the tables of checkedState() with all five field descriptions already cached. An empty
// request log after a refused write then proves that the check took place before anything was
// sent.
class CheckedTables : public TablesOnDevice {
  protected:
    CheckedTables() : TablesOnDevice(checkedState()) {
        for (std::uint8_t f = 1; f <= 5; ++f) tables().getFieldDescription(1, f);
        bench.device.clearRequests();
    }
};

// Every value that does not fit its field is refused with -9 and nothing is sent.
TEST_P(CheckedTables, ValuesMustFitTheirField) {
    // Forty letters are 80 bytes in UTF-8 but 40 in cp1251, so this text fits a 40-byte field only
    // if the length is measured after conversion.
    const std::string cyrillic40 = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "Ж";
        return s;
    }();
    struct Case {
        const char* name;
        std::uint16_t row;
        std::uint8_t field;
        std::function<void(DeviceTables&, std::uint16_t, std::uint8_t)> write;
        std::optional<Bytes> stored;  // nullopt: refused with -9, nothing sent
    };
    // Both helpers return a writer that keeps its value by copy, because the argument is gone by
    // the time the case runs.
    auto number = [](std::uint64_t v) {
        return [v](DeviceTables& t, std::uint16_t row, std::uint8_t field) {
            t.writeTableInt(1, row, field, v, DeviceContext::kSysAdmin);
        };
    };
    auto text = [](std::string v) {
        return [v](DeviceTables& t, std::uint16_t row, std::uint8_t field) {
            t.writeTableString(1, row, field, v, DeviceContext::kSysAdmin);
        };
    };
    // The expected content of a text field: the bytes of the text and then zeros up to the field
    // size.
    auto padded = [](std::string v, std::size_t size) {
        Bytes b(v.begin(), v.end());
        b.resize(size, 0);
        return b;
    };
    // Pairs around each limit: 65535 fills two bytes, 65536 needs a third and is refused. Text for
    // a numeric field is parsed first, so "12a" stores 12 as {12, 0}, while "abc" has no digits. A
    // number for a text field is stored as its digits: 7 becomes the character '7' and 39 zeros.
    // Text may fill all 40 bytes with no closing zero. A character without a cp1251 form is
    // refused rather than replaced. Rows and fields are numbered from 1, so 0 is refused.
    const std::vector<Case> cases{
        {"OneByteMax", 1, 1, number(255), Bytes{0xFF}},
        {"OneByteOver", 2, 1, number(256), std::nullopt},
        {"TwoBytesMax", 1, 2, number(65535), Bytes{0xFF, 0xFF}},
        {"TwoBytesOver", 2, 2, number(65536), std::nullopt},
        {"ThreeBytesMax", 1, 3, number(16777215), Bytes{0xFF, 0xFF, 0xFF}},
        {"ThreeBytesOver", 2, 3, number(16777216), std::nullopt},
        {"FourBytesMax", 1, 4, number(4294967295u), Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {"FourBytesOver", 2, 4, number(4294967296u), std::nullopt},
        {"TextAsNumberStopsAtTheLetter", 2, 2, text("12a"), Bytes{12, 0}},
        {"TextWithoutDigits", 2, 1, text("abc"), std::nullopt},
        {"TextOverTheNumberField", 2, 3, text("16777216"), std::nullopt},
        {"NumberIntoATextField", 1, 5, number(7), padded("7", 40)},
        {"FortyBytes", 2, 5, text(std::string(40, 'A')), Bytes(40, 'A')},
        {"FortyOneBytes", 2, 5, text(std::string(41, 'A')), std::nullopt},
        {"FortyCyrillicLetters", 2, 5, text(cyrillic40), Bytes(40, 0xC6)},
        {"FortyOneCyrillicLetters", 2, 5, text(cyrillic40 + "Ж"), std::nullopt},
        {"NoCodePageForm", 2, 5, text("\xF0\x9F\x98\x80"), std::nullopt},
        {"RowZero", 0, 1, number(1), std::nullopt},
        {"FieldZero", 1, 0, number(1), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what earlier cases stored, so that a leftover value cannot pass for the result
        // of this one. The cached descriptions stay valid because the fields do not change.
        bench.device.updateState([](sim::DeviceState& s) { s.tables.at(1).values.clear(); });
        bench.device.clearRequests();
        const std::int32_t code = codeOf([&] { c.write(tables(), c.row, c.field); });
        if (c.stored) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(storedValue(bench.device, 1, c.row, c.field), c.stored);
        } else {
            EXPECT_EQ(code, -9);
            EXPECT_TRUE(bench.device.requests().empty());
        }
    }
    // Table 0 is refused in the same way, for a description as well as for a read, and without
    // asking the device.
    EXPECT_EQ(codeOf([&] { tables().getTableDescription(0); }), -9);
    EXPECT_EQ(codeOf([&] { tables().readTableString(0, 1, 1, DeviceContext::kSysAdmin); }), -9);
    EXPECT_TRUE(bench.device.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, CheckedTables,
                         testing::Values(sim::Protocol::V1, sim::Protocol::V2));

// ---- The device object's operations on tables and commands --------------------------------

sim::DeviceState slotState() {
    sim::DeviceState s;
    // Field 1 is a two-byte number and fields 2 and 3 are texts of 20 bytes, so a slot that
    // reaches the wrong column shows up in the address.
    auto textTable = [](std::uint16_t rows) {
        return simTable(
            "Texts", rows,
            {{"Number", 0, 2, 0, 65535}, {"Text", 1, 20, 0, 0}, {"Third", 1, 20, 0, 0}});
    };
    // Thirty rows, because the administrator's name is kept in row 30.
    s.tables[2] = textTable(30);
    s.tables[5] = textTable(3);
    s.tables[6] = textTable(3);
    s.tables[8] = textTable(1);
    return s;
}

TEST(DeviceObjectTables, SlotsReachTheirCells) {
    DeviceBench bench(slotState());
    KorvelFiscalPrinter& d = *bench.printer;
    d.getNative().connect();
    struct Case {
        const char* name;
        std::function<void()> call;
        std::uint16_t code;
        Bytes address;  // table, row (two bytes), field
    };
    // The slot number does not mean the same everywhere: getTable5String(3) reads field 3 of row
    // 1, while setTable5String(3, "12") writes field 1 of row 3. For table 6 the number is the
    // row; the string calls use field 2 and the integer calls field 1.
    const std::vector<Case> cases{
        {"OperatorName", [&] { d.getOperatorName(); }, 0x1F, {2, 1, 0, 2}},
        {"SetOperatorName", [&] { d.setOperatorName("Op"); }, 0x1E, {2, 1, 0, 2}},
        {"SysAdminName", [&] { d.getSysAdminName(); }, 0x1F, {2, 30, 0, 2}},
        {"SetSysAdminName", [&] { d.setSysAdminName("Adm"); }, 0x1E, {2, 30, 0, 2}},
        {"CurrentUserName", [&] { d.getCurrentUserName(); }, 0x1F, {2, 30, 0, 2}},
        {"Table5String", [&] { d.getTable5String(3); }, 0x1F, {5, 1, 0, 3}},
        {"SetTable5String", [&] { d.setTable5String(3, "12"); }, 0x1E, {5, 3, 0, 1}},
        {"Table6String", [&] { d.getTable6String(2); }, 0x1F, {6, 2, 0, 2}},
        {"SetTable6String", [&] { d.setTable6String(2, "y"); }, 0x1E, {6, 2, 0, 2}},
        {"Table6Int", [&] { d.getTable6Int(3); }, 0x1F, {6, 3, 0, 1}},
        {"SetTable6Int", [&] { d.setTable6Int(3, 513); }, 0x1E, {6, 3, 0, 1}},
        {"Table8Value", [&] { d.readTable8Value(); }, 0x1F, {8, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.device.clearRequests();
        c.call();
        // The first access to a table also sends structure requests; filtering by the command code
        // leaves the field access alone.
        const auto sent = requestsOf(bench.device, c.code);
        // Must stop the test on failure, since the next lines use the first element.
        ASSERT_EQ(sent.size(), 1u);
        // Only the first four bytes are compared, because a write carries its value after the
        // address.
        EXPECT_EQ(Bytes(sent[0].data.begin(), sent[0].data.begin() + 4), c.address);
        EXPECT_EQ(sent[0].password, 30u);
    }
    // Reads back what the loop wrote. 513 is 0x0201, so both bytes of the two-byte field take
    // part.
    EXPECT_EQ(d.getSysAdminName(), "Adm");
    EXPECT_EQ(d.getTable6Int(3), 513u);
}

TEST(DeviceObjectClock, SetsTimeThenDateThenConfirms) {
    DeviceBench bench;
    bench.printer->getNative().connect();
    // Built as local time, which is what the device clock is expected to show. Day, month, hour,
    // minute and second all differ, so exchanged parts would be noticed.
    const auto when = std::chrono::system_clock::to_time_t(localTime(2026, 3, 8, 9, 5, 7));
    bench.printer->setDateTime(when);
    EXPECT_EQ(bench.requestKeys(), (Keys{0x21, 0x22, 0x23}));
    const auto state = bench.device.state();
    EXPECT_EQ(state.time.hour, 9);
    EXPECT_EQ(state.time.minute, 5);
    EXPECT_EQ(state.time.second, 7);
    EXPECT_EQ(state.date.day, 8);
    EXPECT_EQ(state.date.month, 3);
    // The device keeps the year as two digits: 2026 becomes 26.
    EXPECT_EQ(state.date.year, 26);

    // The first refusal stops the sequence and carries its code.
    bench.device.clearRequests();
    bench.device.overrideAnswer(0x22, sim::Answer{0x33, {}});
    EXPECT_EQ(codeOf([&] { bench.printer->setDateTime(when); }), 0x33);
    // The time had already been sent when the date was refused; the confirmation 0x23 must not
    // follow.
    EXPECT_EQ(bench.requestKeys(), (Keys{0x21, 0x22}));
}

TEST(DeviceObjectRecovery, OpensAShiftWhereThatRemovesTheCause) {
    struct Case {
        const char* name;
        std::int32_t code;
        std::function<void(sim::DeviceSimulator&)> prepare;
        bool recovered;
        Keys sent;
    };
    // Code 2 asks for the state of the fiscal storage (0xFF01) and opens a shift (0xE0) if none is
    // open. Code 22 sends 0x10 first and opens one only when the mode is 3. After a successful
    // opening 0x10 goes out once more. Any refusal along the way ends the attempt, and code 5
    // sends nothing at all.
    const std::vector<Case> cases{
        {"FsStateWithoutShift", 2, [](sim::DeviceSimulator&) {}, true, {0xFF01, 0xE0, 0x10}},
        {"FsStateShiftOpen",
         2,
         [](sim::DeviceSimulator& d) { d.updateState([](auto& s) { s.fs.sessionState = 1; }); },
         false,
         {0xFF01}},
        {"FsStatusRefused",
         2,
         [](sim::DeviceSimulator& d) {
             d.overrideAnswer(0xFF01, sim::Answer{0x33, {}});
         },
         false,
         {0xFF01}},
        {"ShiftOver24h",
         22,
         [](sim::DeviceSimulator& d) { d.updateState([](auto& s) { s.mode = 3; }); },
         true,
         {0x10, 0xE0, 0x10}},
        {"ShiftOver24hButClosed", 22, [](sim::DeviceSimulator&) {}, false, {0x10}},
        {"OpenShiftRefused",
         22,
         [](sim::DeviceSimulator& d) {
             // Mode 3 is needed to get as far as 0xE0; its refusal then ends the attempt, so the
             // closing 0x10 is absent.
             d.updateState([](auto& s) { s.mode = 3; });
             d.overrideAnswer(0xE0, sim::Answer{0x16, {}});
         },
         false,
         {0x10, 0xE0}},
        {"OtherCode", 5, [](sim::DeviceSimulator&) {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per case, because a recovery that succeeds changes the shift state the next
        // case would start from.
        DeviceBench bench;
        bench.printer->getNative().connect();
        c.prepare(bench.device);
        bench.device.clearRequests();
        // A failed recovery is reported as false: even a refused command inside it must not throw
        // out of recoverFromError().
        EXPECT_EQ(bench.printer->recoverFromError(c.code), c.recovered);
        EXPECT_EQ(bench.requestKeys(), c.sent);
    }
}

}  // namespace
}  // namespace vestra

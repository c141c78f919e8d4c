// Service commands, exchange parameters, ResetECR and device functions through the classic
// interface.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/classic/admin/admin_bench.hpp"
#include "tests/support/local_time.hpp"

namespace vestra {
namespace service_test {

using test::AdminBench;
using Bytes = std::vector<std::uint8_t>;
using Codes = std::vector<std::uint16_t>;

// Drives classic_interface against a simulated device and judges a call by three things: its
// result code, the property values it leaves behind, and the request codes and bytes the device
// received. Many tests loop over a table of cases in which a lambda fills the input properties and
// a member pointer names the method to call. Properties keep their values between calls on one
// instance, so a test either builds a new bench per case or clears the request record when it
// needs a fresh start. Device state is prepared in a sim::DeviceState before the bench is built,
// or changed later through updateState().
constexpr std::uint16_t kShortStatus = 0x10;

// Whole seconds since the clock's epoch, the form in which Set_Date and Set_Time are given their
// values here. The cast truncates, which loses nothing for the whole-second local times these
// tests build.
std::int64_t seconds(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

// Each case gets its own bench, so the request record can be compared with exactly one code. An
// extra request fails the case just as a wrong byte does.
TEST(ClassicService, CommandsSendTheirInputs) {
    struct Case {
        const char* name;
        std::function<void(classic_interface&)> set;
        int (classic_interface::*method)();
        std::uint16_t code;
        // Expected bytes as lastData() gives them; empty for a command that carries no input of
        // its own.
        Bytes data;
    };
    // The time case expects hour, minute, second and no trace of the date it was built with. The
    // date case expects day, month and the year counted from 2000: 4 March 2026 gives {4, 3, 26},
    // and its 23:59 must not move it to another day. The two error text methods share code 0x6B
    // and differ in data alone: one byte names an error, no bytes ask for the last one.
    const std::vector<Case> cases{
        {"drawer 255",
         [](auto& ci) { ci.Set_DrawerNumber(255); },
         &classic_interface::OpenDrawer,
         0x28,
         {255}},
        {"test 1", [](auto& ci) { ci.Set_RunningPeriod(1); }, &classic_interface::Test, 0x19, {1}},
        {"test 99",
         [](auto& ci) { ci.Set_RunningPeriod(99); },
         &classic_interface::Test,
         0x19,
         {99}},
        {"interrupt test", [](auto&) {}, &classic_interface::InterruptTest, 0x2B, {}},
        {"reset settings", [](auto&) {}, &classic_interface::ResetSettings, 0x16, {}},
        {"reset summary", [](auto&) {}, &classic_interface::ResetSummary, 0x27, {}},
        {"init fm", [](auto&) {}, &classic_interface::InitFM, 0x61, {}},
        {"point position",
         [](auto& ci) { ci.Set_PointPosition(false); },
         &classic_interface::SetPointPosition,
         0x20,
         {0}},
        {"time",
         [](auto& ci) { ci.Set_Time(seconds(test::localTime(1999, 1, 2, 13, 14, 15))); },
         &classic_interface::SetTime,
         0x21,
         {13, 14, 15}},
        {"date",
         [](auto& ci) { ci.Set_Date(seconds(test::localTime(2026, 3, 4, 23, 59))); },
         &classic_interface::SetDate,
         0x22,
         {4, 3, 26}},
        {"error text",
         [](auto& ci) { ci.Set_ErrorCode(0x4F); },
         &classic_interface::ReadErrorDescription,
         0x6B,
         {0x4F}},
        {"last error text", [](auto&) {}, &classic_interface::ReadLastErrorDescription, 0x6B, {}},
    };
    for (const Case& c : cases) {
        AdminBench bench;
        c.set(bench.ci);
        // The outer parentheses are required, because a call binds tighter than .* does.
        EXPECT_EQ((bench.ci.*c.method)(), 0)
            << c.name << ": " << bench.ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.requestCodes(), Codes{c.code}) << c.name;
        EXPECT_EQ(bench.lastData(c.code), c.data) << c.name;
    }

    // These calls are judged by what they return or change instead of by their bytes. The text for
    // 0x4F comes back in a property, and the reboot shows in the device's own counter.
    AdminBench bench;
    bench.ci.Set_ErrorCode(0x4F);
    ASSERT_EQ(bench.ci.ReadErrorDescription(), 0);
    EXPECT_EQ(bench.ci.Get_ErrorDescription(), "Invalid password");
    ASSERT_EQ(bench.ci.RebootKKT(), 0);
    EXPECT_EQ(bench.device.state().rebootCount, 1u);
    ASSERT_EQ(bench.ci.ReadRandomSequence(), 0);
    EXPECT_EQ(bench.ci.Get_RandomSequence().size(), 16u);
    // Two hex digits for each of the 16 bytes and one separator between neighbours: 32 + 15 = 47.
    EXPECT_EQ(bench.ci.Get_RandomSequenceHex().size(), 47u);
}

// One bench serves all cases, because a refused call must send nothing: the record is checked once
// after the loop, and a single request from any case fails it. Bad values stay in their
// properties, so a method must not trip over those of earlier cases. SetTime, for example, runs
// while Date still holds the year 2256.
TEST(ClassicService, RangesAreCheckedBeforeAnythingIsSent) {
    struct Case {
        std::function<void(classic_interface&)> set;
        int (classic_interface::*method)();
        // Name expected at the end of the result description; it also labels a failing case.
        const char* property;
    };
    // The limits are approached from outside: 0 and 100 around a period of 1 to 99, 256 above a
    // one-byte drawer number, 15 and 17 around 16 bytes. The two dates are the last day before
    // 2000 and the first day after 2255, the years whose offset from 2000 fits in one byte.
    // INT64_MIN checks that an extreme time is refused as an ordinary bad property.
    const std::vector<Case> cases{
        {[](auto& ci) { ci.Set_RunningPeriod(0); }, &classic_interface::Test, "RunningPeriod"},
        {[](auto& ci) { ci.Set_RunningPeriod(100); }, &classic_interface::Test, "RunningPeriod"},
        {[](auto& ci) { ci.Set_DrawerNumber(256); }, &classic_interface::OpenDrawer,
         "DrawerNumber"},
        {[](auto& ci) { ci.Set_ErrorCode(-1); }, &classic_interface::ReadErrorDescription,
         "ErrorCode"},
        {[](auto& ci) { ci.Set_AuthData(Bytes(15, 1)); }, &classic_interface::Authorization,
         "AuthData"},
        {[](auto& ci) { ci.Set_AuthData(Bytes(17, 1)); }, &classic_interface::Authorization,
         "AuthData"},
        {[](auto& ci) { ci.Set_Date(seconds(test::localTime(1999, 12, 31))); },
         &classic_interface::SetDate, "Date"},
        {[](auto& ci) { ci.Set_Date(seconds(test::localTime(2256, 1, 1))); },
         &classic_interface::ConfirmDate, "Date"},
        {[](auto& ci) { ci.Set_Time(INT64_MIN); }, &classic_interface::SetTime, "Time"},
    };
    AdminBench bench;
    for (const Case& c : cases) {
        c.set(bench.ci);
        EXPECT_EQ((bench.ci.*c.method)(), -9) << c.property;
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(),
                  std::string("Invalid property ") + c.property);
    }
    EXPECT_TRUE(bench.requestCodes().empty());

    // The accepted length, tried on the instance that has just refused two others, so a refusal
    // must not block a later good value. Parentheses matter here: Bytes(16, 0xA5) is sixteen equal
    // bytes, while braces would give a vector of two.
    bench.ci.Set_AuthData(Bytes(16, 0xA5));
    EXPECT_EQ(bench.ci.Authorization(), 0);
    EXPECT_EQ(bench.lastData(0xFF66), Bytes(16, 0xA5));
}

// Every code read comes back unchanged, and the link's own URI is left alone.
TEST(ClassicService, ExchangeParametersRoundTripEveryTimeoutCode) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    ci.Set_PortNumber(0);
    // Taken before the first exchange, so that a speed or timeout read from the device would show
    // if it leaked into the connection's settings.
    const std::string uri = ci.Get_ConnectionURI();
    // An int counter, because an eight-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 0; code <= 255; ++code) {
        bench.device.updateState([code](sim::DeviceState& s) {
            // The speed byte cycles through 0 to 9, the codes SetExchangeParam accepts, while the
            // timeout byte takes each of its 256 values. Code 157 stores {7, 157}.
            s.exchangeOptions[0] = {static_cast<std::uint8_t>(code % 10),
                                    static_cast<std::uint8_t>(code)};
        });
        ASSERT_EQ(ci.GetExchangeParam(), 0);
        EXPECT_EQ(ci.Get_BaudRate(), code % 10);
        EXPECT_EQ(ci.Get_Timeout(), code);
        EXPECT_EQ(ci.Get_ConnectionURI(), uri);
        // Sends what GetExchangeParam left in the properties, with no setter in between. For code
        // 157 the data is port, speed, timeout: {0, 7, 157}.
        ASSERT_EQ(ci.SetExchangeParam(), 0) << code;
        EXPECT_EQ(bench.lastData(0x14), (Bytes{0, static_cast<std::uint8_t>(code % 10),
                                               static_cast<std::uint8_t>(code)}));
    }
}

TEST(ClassicService, ExchangeParametersTimeoutAndSpeedCodes) {
    struct Case {
        std::int32_t timeout;
        std::int32_t baudRate;
        int result;
        std::uint8_t timeoutCode;  // sent when the result is 0
        const char* refused;       // the property named otherwise
    };
    // Small timeouts go out unchanged, and 15000 and INT32_MAX both become 255, the largest byte.
    // Plain narrowing would have turned 15000 into 152. Negative timeouts are refused instead of
    // clamped. Speed has no such clamping: 9 is the last code accepted, and 10 and -1 are both
    // refused.
    const std::vector<Case> cases{
        {150, 6, 0, 150, nullptr},    {151, 6, 0, 151, nullptr},   {249, 6, 0, 249, nullptr},
        {250, 6, 0, 250, nullptr},    {15000, 6, 0, 255, nullptr}, {INT32_MAX, 6, 0, 255, nullptr},
        {-1, 6, -9, 0, "Timeout"},    {100, 9, 0, 100, nullptr},   {100, 10, -9, 0, "BaudRate"},
        {100, -1, -9, 0, "BaudRate"},
    };
    AdminBench bench;
    classic_interface& ci = bench.ci;
    for (const Case& c : cases) {
        // The bench is shared, so without this the request of an earlier accepted case would fail
        // the emptiness check of a refused one.
        bench.device.clearRequests();
        ci.Set_Timeout(c.timeout);
        ci.Set_BaudRate(c.baudRate);
        EXPECT_EQ(ci.SetExchangeParam(), c.result) << c.timeout << " " << c.baudRate;
        if (c.result == 0) {
            EXPECT_EQ(bench.lastData(0x14),
                      (Bytes{0, static_cast<std::uint8_t>(c.baudRate), c.timeoutCode}));
        } else {
            EXPECT_EQ(ci.Get_ResultCodeDescription(), std::string("Invalid property ") + c.refused);
            EXPECT_TRUE(bench.requestCodes().empty());
        }
    }
    // Port 256 does not fit in its byte, and both directions refuse it. BaudRate is put back to a
    // valid code first, because the last case left -1 there and the write would return -9 for that
    // reason instead.
    ci.Set_PortNumber(256);
    ci.Set_BaudRate(1);
    EXPECT_EQ(ci.SetExchangeParam(), -9);
    EXPECT_EQ(ci.GetExchangeParam(), -9);
}

// SetSCPassword has to send SCPassword for its own command and then go back to the usual password.
// Beep serves as a probe, since its request shows which password is in use now. It is sent after a
// refused call and again after an accepted one, so a restore that is skipped on the error path is
// noticed.
TEST(ClassicService, ServiceCentrePasswordIsOnlyLentToItsCommand) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    ci.Set_SCPassword(554);
    ci.Set_NewSCPassword(1234);
    // One less than the 555 that is accepted below. The device answers 0x4F, the code whose text
    // is "Invalid password".
    EXPECT_EQ(ci.SetSCPassword(), 0x4F);
    ASSERT_EQ(ci.Beep(), 0);
    // 1 is the instance's ordinary password; 554 here would mean that the swap had outlived the
    // failed call.
    EXPECT_EQ(bench.device.requests().back().password, 1u);

    ci.Set_SCPassword(555);
    ASSERT_EQ(ci.SetSCPassword(), 0);
    EXPECT_EQ(bench.device.state().serviceCenterPassword, 1234u);
    ASSERT_EQ(ci.Beep(), 0);
    EXPECT_EQ(bench.device.requests().back().password, 1u);
}

TEST(ClassicService, SerialNumberIsSentWholeOrNotAtAll) {
    struct Case {
        // Whether bit 43 of the device's flags stays set, which decides the rule the serial number
        // is held to.
        bool factory;
        std::string serial;
        int result;
    };
    // With the bit set, a serial is 1 to 16 decimal digits. With it cleared, it is a text of up to
    // 8 characters, counted as characters and not as UTF-8 bytes: "Иван1234" takes 12 bytes in
    // UTF-8 but has 8 characters and passes. "日本" is only two characters long, so its refusal is
    // due to the letters and not to the length.
    const std::vector<Case> cases{
        {true, "123", 0},       {true, "1234567890123456", 0},   {true, "", -9},
        {true, "12a", -9},      {true, "12345678901234567", -9}, {false, "ABC12345", 0},
        {false, "Иван1234", 0}, {false, "123456789", -9},        {false, "日本", -9},
    };
    for (const Case& c : cases) {
        sim::DeviceState state;
        // The literal must be 64 bits wide before the shift, since bit 43 lies outside an int. The
        // state is changed before the bench is built from it.
        if (!c.factory) state.wide.flags &= ~(1ULL << 43);
        AdminBench bench(state);
        bench.ci.Set_SerialNumber(c.serial);
        EXPECT_EQ(bench.ci.SetSerialNumber(), c.result) << c.serial;
        if (c.result != 0) {
            EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), "Invalid property SerialNumber");
            EXPECT_TRUE(bench.requestCodes().empty()) << c.serial;
        }
    }
    // The loop looks at acceptance only; these two benches check what the device stored. The
    // numeric form is padded on the left with zeros to 16 digits, so "123" becomes
    // "0000000000000123", while the text form is kept as given.
    sim::DeviceState state;
    AdminBench factory(state);
    factory.ci.Set_SerialNumber("123");
    ASSERT_EQ(factory.ci.SetSerialNumber(), 0);
    EXPECT_EQ(factory.device.state().factorySerial, "0000000000000123");
    state.wide.flags &= ~(1ULL << 43);
    AdminBench plain(state);
    plain.ci.Set_SerialNumber("ABC12345");
    ASSERT_EQ(plain.ci.SetSerialNumber(), 0);
    EXPECT_EQ(plain.device.state().serialNumberText, "ABC12345");
}

// ResetECR acts on the mode the device reports in each pass.
TEST(ClassicService, ResetECRLeavesEachModeTheDeviceIsIn) {
    // The same day as the device's pendingDate {6, 5, 26} below, so that the Date property and the
    // device agree when the date is confirmed.
    const std::int64_t pendingDate = seconds(test::localTime(2026, 5, 6));
    struct Case {
        const char* name;
        std::function<void(sim::DeviceState&)> stuck;
        Codes actions;  // the requests besides the short status
    };
    // Modes 0 and 4 need no action. Each other state is left by a single request, and 0x2B for a
    // test run is the code that InterruptTest sends.
    const std::vector<Case> cases{
        {"mode 0", [](auto& s) { s.mode = 0; }, {}},
        {"mode 4", [](auto&) {}, {}},
        {"dump running", [](auto& s) { s.dumpDevice = 1; }, {0x03}},
        {"date awaiting confirmation",
         [](auto& s) {
             s.pendingDate = sim::DeviceDate{6, 5, 26};
         },
         {0x23}},
        {"receipt open",
         [](auto& s) {
             s.mode = 2;
             s.receiptOpen = true;
         },
         {0x88}},
        {"test run", [](auto& s) { s.testRunning = true; }, {0x2B}},
    };
    for (const Case& c : cases) {
        sim::DeviceState state;
        c.stuck(state);
        AdminBench bench(state);
        bench.ci.Set_Date(pendingDate);
        EXPECT_EQ(bench.ci.ResetECR(), 0) << c.name << ": " << bench.ci.Get_ResultCodeDescription();
        // Status requests are dropped because their number depends on how many passes the reset
        // makes. What remains is still compared in order.
        Codes actions;
        for (auto code : bench.requestCodes()) {
            if (code != kShortStatus) actions.push_back(code);
        }
        EXPECT_EQ(actions, c.actions) << c.name;
        EXPECT_NE(bench.ci.Get_ECRMode(), 8) << c.name;
    }

    // Only receiptOpen is set and the mode is left alone. The check is made on the device's state,
    // so a reset that sent the right code without effect would fail here.
    sim::DeviceState state;
    state.receiptOpen = true;
    AdminBench bench(state);
    ASSERT_EQ(bench.ci.ResetECR(), 0);
    EXPECT_FALSE(bench.device.state().receiptOpen);
    EXPECT_EQ(bench.ci.Get_OperatorNumber(), 1);
}

// Modes of a document still in progress are waited out, pass by pass.
TEST(ClassicService, ResetECRWaitsOutPrintingModes) {
    sim::DeviceState state;
    // Six scripted status answers; after them the device reports its own state again.
    state.statusScript = {{11, 0}, {11, 0}, {12, 0}, {12, 0}, {14, 0}, {14, 0}};
    AdminBench bench(state);
    EXPECT_EQ(bench.ci.ResetECR(), 0);
    // Eight requests: six use up the script and two more see the device's own mode 4. As the whole
    // record is compared, any other command sent during the wait fails the test.
    EXPECT_EQ(bench.requestCodes(), Codes(8, kShortStatus));
    EXPECT_EQ(bench.ci.Get_ECRMode(), 4);
}

TEST(ClassicService, ResetECRGivesUpOnAModeThatHolds) {
    sim::DeviceState state;
    // Fixed in the state instead of scripted, so the mode never changes and only the pass limit
    // can end the wait.
    state.mode = 11;
    AdminBench bench(state);
    EXPECT_EQ(bench.ci.ResetECR(), -35);
    EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), "Unable to reset KKM");
    EXPECT_EQ(bench.sent(kShortStatus), 20u);
    // Equal to the count of status requests above, so nothing else was sent before giving up.
    EXPECT_EQ(bench.requestCodes().size(), 20u);
}

// Makes a table of identical fields with no stored values. The fields differ only by position, so
// a write is recognised by the key it leaves in values.
sim::DeviceState::SettingsTable switchTable(std::size_t fieldCount) {
    sim::DeviceState::SettingsTable table{"Switches", 1, {}, {}};
    for (std::size_t i = 0; i < fieldCount; ++i) table.fields.push_back({"Switch", 0, 1, 0, 2});
    return table;
}

// Returns the value of a function, or the error code when the read fails. The -7 is planted first,
// so a call that succeeds without writing the property gives -7 instead of a stale value that
// happens to look right.
int deviceFunction(classic_interface& ci, int number) {
    ci.Set_DeviceFunctionNumber(number);
    ci.Set_ValueOfFunctionInteger(-7);
    const int result = ci.GetDeviceFunction();
    return result == 0 ? ci.Get_ValueOfFunctionInteger() : result;
}

// Returns the bare result code, 0 for success. The value stays in the property afterwards, which
// is why deviceFunction() overwrites it before reading.
int setDeviceFunction(classic_interface& ci, int number, int value) {
    ci.Set_DeviceFunctionNumber(number);
    ci.Set_ValueOfFunctionInteger(value);
    return ci.SetDeviceFunction();
}

// Function 0 is a table field: table 3 on model kind 1, table 17 on the others.
TEST(ClassicService, DeviceFunctionZeroLivesInTheModelsTable) {
    struct Case {
        const char* name;
        bool kindOne;
        std::uint8_t model;
        std::uint8_t table;
        std::uint8_t field;
    };
    // Clearing bit 23 alone moves model 5 from table 3, field 18 to table 17, field 7. Model 100
    // with the bit cleared lands in the same place as model 5.
    const std::vector<Case> cases{
        {"kind 1", true, 5, 3, 18},
        {"kind 0", false, 5, 17, 7},
        {"kind 2", false, 100, 17, 7},
    };
    for (const Case& c : cases) {
        sim::DeviceState state;
        // Both tables exist for each model, so the device would accept a write to the wrong one,
        // and only the look at values tells them apart. 18 is the fewest fields that leave room
        // for field 18.
        state.tables[3] = switchTable(18);
        state.tables[17] = switchTable(18);
        state.deviceModel = c.model;
        if (!c.kindOne) state.wide.flags &= ~(1ULL << 23);
        AdminBench bench(state);
        EXPECT_EQ(deviceFunction(bench.ci, 0), 0) << c.name;
        // The function is a switch although its field holds other numbers: 5 is stored as 2 and
        // reads back as 1, and 0 is stored as 0.
        ASSERT_EQ(setDeviceFunction(bench.ci, 0, 5), 0) << c.name;
        // The key is {row, field}. at() throws when nothing was written there, so a missing write
        // fails the test too.
        EXPECT_EQ(bench.device.state().tables.at(c.table).values.at({1, c.field}), Bytes{2})
            << c.name;
        EXPECT_EQ(deviceFunction(bench.ci, 0), 1) << c.name;
        ASSERT_EQ(setDeviceFunction(bench.ci, 0, 0), 0) << c.name;
        EXPECT_EQ(bench.device.state().tables.at(c.table).values.at({1, c.field}), Bytes{0});
    }
}

// One instance goes through the functions in turn, and a value is read before and after its write,
// so earlier steps set the ground for later ones.
TEST(ClassicService, DeviceFunctionsOfTheInstanceAndTheLink) {
    AdminBench bench;
    classic_interface& ci = bench.ci;
    EXPECT_EQ(deviceFunction(ci, 1), 1);
    ASSERT_EQ(setDeviceFunction(ci, 1, 0), 0);
    EXPECT_EQ(deviceFunction(ci, 1), 0);
    // Function 2 keeps the number it is given, whereas function 5 below reduces 3 to 1.
    ASSERT_EQ(setDeviceFunction(ci, 2, 7), 0);
    EXPECT_EQ(deviceFunction(ci, 2), 7);
    EXPECT_EQ(deviceFunction(ci, 5), 0);
    ASSERT_EQ(setDeviceFunction(ci, 5, 3), 0);
    EXPECT_EQ(deviceFunction(ci, 5), 1);
    EXPECT_EQ(deviceFunction(ci, 6), 0);
    // Written-names tracking: after a call, what no call wrote since reads as its initial value.
    ci.Set_DrawerNumber(5);
    // DrawerNumber was written before tracking began and now reads 0. Switching tracking off
    // brings back the 5, so the stored value was hidden and not erased.
    ASSERT_EQ(setDeviceFunction(ci, 6, 3), 0);
    EXPECT_EQ(ci.Get_DrawerNumber(), 0);
    ASSERT_EQ(setDeviceFunction(ci, 6, 0), 0);
    EXPECT_EQ(ci.Get_DrawerNumber(), 5);

    // Plain transfer: a switch of protocol V1's link.
    EXPECT_EQ(deviceFunction(ci, 3), 0);
    ASSERT_EQ(setDeviceFunction(ci, 3, 1), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(deviceFunction(ci, 3), 1);
    ASSERT_EQ(setDeviceFunction(ci, 3, 0), 0);
    EXPECT_EQ(deviceFunction(ci, 3), 0);

    // The blocking mode can only be set.
    EXPECT_EQ(deviceFunction(ci, 4), -12);
    // Drops the requests made so far, leaving just the two blocking mode writes for the comparison
    // below.
    bench.device.clearRequests();
    ASSERT_EQ(setDeviceFunction(ci, 4, 1), 0);
    EXPECT_TRUE(bench.device.state().blockingMode);
    ASSERT_EQ(setDeviceFunction(ci, 4, 0), 0);
    EXPECT_FALSE(bench.device.state().blockingMode);
    EXPECT_EQ(bench.requestCodes(), (Codes{0xFE, 0xFE}));

    // -1 and 7 lie just outside the known numbers 0 to 6. They are refused in both directions with
    // the code that a read of function 4 gives.
    for (int number : {-1, 7, 9}) {
        EXPECT_EQ(deviceFunction(ci, number), -12) << number;
        EXPECT_EQ(setDeviceFunction(ci, number, 1), -12) << number;
    }

    // Over protocol V2 there is no such switch: reading gives 0, setting is refused with -8, and
    // neither sends anything.
    AdminBench v2({}, sim::Protocol::V2);
    EXPECT_EQ(deviceFunction(v2.ci, 3), 0);
    EXPECT_EQ(setDeviceFunction(v2.ci, 3, 1), -8);
    EXPECT_TRUE(v2.requestCodes().empty());
}

// A device without error texts: Connect turns function 1 off, and it stays off while connected.
TEST(ClassicService, ErrorTextsStayOffOnADeviceWithoutThem) {
    sim::DeviceState state;
    // Clearing bit 36 is what makes this a device without error texts.
    state.wide.flags &= ~(1ULL << 36);
    // This bench leaves connecting to the test, which is needed to set function 1 before Connect
    // runs.
    test::ClassicBench bench(state);
    classic_interface& ci = bench.ci;
    ASSERT_EQ(setDeviceFunction(ci, 1, 1), 0);  // not connected yet
    ASSERT_EQ(ci.Connect(), 0);
    EXPECT_EQ(deviceFunction(ci, 1), 0);
    // Once connected, turning the function on is refused with 55. The read that follows shows that
    // the refused call changed nothing.
    EXPECT_EQ(setDeviceFunction(ci, 1, 1), 55);
    EXPECT_EQ(deviceFunction(ci, 1), 0);
}

}  // namespace service_test
}  // namespace vestra

// Methods against the simulator over TCP: connection, device status, Beep, result reporting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "messages/message_catalogue.hpp"
#include "protocol/exceptions.hpp"
#include "tests/classic/classic_bench.hpp"
#include "tests/sim/pty_front_end.hpp"

namespace vestra {
namespace {

using test::ClassicBench;
using Codes = std::vector<std::uint16_t>;

// Drives the interface end to end against a simulated device and checks both sides: the properties
// a call leaves behind and the requests or state the device saw. Most tests build a bench,
// connect, change the simulator's state and then issue a command that refreshes the properties.
// Commands report through a return code that is mirrored in the result properties. Connecting
// itself sends requests, so tests that count traffic or property writes start recording after it.
TEST(ClassicMethods, ConnectReadStatusBeepAndDisconnect) {
    for (auto protocol : {sim::Protocol::V1, sim::Protocol::V2}) {
        ClassicBench bench({}, protocol);
        classic_interface& ci = bench.ci;
        ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_TRUE(ci.Get_Connected());
        EXPECT_EQ(ci.Get_ResultCodeDescription(), "No errors");
        // Connecting read the device's identity and status.
        EXPECT_EQ(ci.Get_UDescription(), "SIM-01");
        EXPECT_EQ(ci.Get_UModel(), 5);

        // The mode changes on the device alone, so the interface learns of it from the status
        // request that follows.
        bench.device.updateState([](sim::DeviceState& s) { s.mode = 2; });
        ASSERT_EQ(ci.GetECRStatus(), 0);
        EXPECT_EQ(ci.Get_ECRMode(), 2);
        EXPECT_EQ(ci.Get_ECRModeDescription(), deviceModeName(2, kLanguageEnglish));
        EXPECT_EQ(ci.Get_SerialNumber(), "78187493530");

        ASSERT_EQ(ci.Beep(), 0);
        EXPECT_EQ(bench.device.state().beepCount, 1u);
        EXPECT_EQ(ci.Get_OperatorNumber(), 1);

        EXPECT_EQ(ci.Disconnect(), 0);
        EXPECT_FALSE(ci.Get_Connected());
        // The link is gone: the next command finds no device.
        EXPECT_EQ(ci.Beep(), -1);
        EXPECT_EQ(bench.device.state().beepCount, 1u);
    }
}

// A serial link named by its device path, and the separate properties rebuilt into it.
TEST(ClassicMethods, ConnectOverAPseudoTerminal) {
    sim::DeviceSimulator device;
    sim::PtyFrontEnd pty(device, sim::Protocol::V2);
    classic_interface ci("pty");
    ci.Set_ConnectionURI(pty.uri("baudrate=115200&timeout=3000"));
    EXPECT_EQ(ci.Get_ProtocolType(), 1);
    EXPECT_EQ(ci.Get_BaudRate(), 6);
    // Rebuilt from the properties, the text still names the same port.
    ci.Set_Timeout(3000);
    EXPECT_EQ(ci.Get_ConnectionURI(),
              "serial://" + pty.path() + "?timeout=3000&protocol=v2&baudrate=115200");
    ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Beep(), 0);
    EXPECT_EQ(ci.Disconnect(), 0);
    EXPECT_EQ(device.state().beepCount, 1u);
}

TEST(ClassicMethods, LongStatusFillsTheStatusProperties) {
    sim::DeviceState state;
    // One byte carries two values: 0x18 splits into the low half 8, read as ECRMode, and the high
    // half 1, read as the mode's status.
    state.mode = 0x18;
    state.submode = 3;
    // With this value alone in the flags, both IsPrinterRightSensorFailure and PresenterIn read
    // true below, while PresenterOut and JournalRibbonIsPresent read false.
    state.flags = 0x1000;
    state.fmFlags = 0b1100'0001;
    state.inn = 1;
    state.sessionNumber = 42;
    ClassicBench bench(state);
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0);

    std::vector<std::string> written;
    // Installed after Connect, which reads the status as well; recording earlier would add its
    // writes to the count below.
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    ASSERT_EQ(ci.GetECRStatus(), 0);
    EXPECT_EQ(ci.Get_ECRMode(), 8);
    EXPECT_EQ(ci.Get_ECRMode8Status(), 1);
    EXPECT_EQ(ci.Get_ECRModeStatus(), 1);
    EXPECT_EQ(ci.Get_ECRModeDescription(), "Opened document: buy");
    EXPECT_EQ(ci.Get_ECRAdvancedMode(), 3);
    EXPECT_EQ(ci.Get_ECRAdvancedModeDescription(), deviceAdvancedModeName(3, kLanguageEnglish));
    EXPECT_EQ(ci.Get_ECRSoftVersion(), "1.5");
    EXPECT_EQ(ci.Get_ECRBuild(), 1234);
    EXPECT_EQ(ci.Get_INN(), "1");
    EXPECT_EQ(ci.Get_SessionNumber(), 42);
    EXPECT_EQ(ci.Get_TimeStr(), "12:30:45");
    // Both properties hold the same full value, so neither is a date or a time cut out of it; the
    // check after it rules out two unset zeros.
    EXPECT_EQ(ci.Get_Date(), ci.Get_Time());
    EXPECT_NE(ci.Get_Time(), 0);
    EXPECT_EQ(ci.Get_FMFlags(), 0xC1);
    EXPECT_TRUE(ci.Get_FM1IsPresent());
    EXPECT_FALSE(ci.Get_FM2IsPresent());
    EXPECT_TRUE(ci.Get_IsFMSessionOpen());
    EXPECT_TRUE(ci.Get_IsFM24HoursOver());
    EXPECT_TRUE(ci.Get_IsPrinterRightSensorFailure());
    EXPECT_TRUE(ci.Get_PresenterIn());
    EXPECT_FALSE(ci.Get_PresenterOut());
    EXPECT_FALSE(ci.Get_JournalRibbonIsPresent());
    // All eighteen flag properties are written on every status call.
    std::size_t flagWrites = 0;
    // Samples five of the flags, some of which read false above. A total of 5 fits one write each,
    // so a write is reported even when the flag is not set.
    for (const auto& name : {"JournalRibbonIsPresent", "PresenterIn", "PresenterOut",
                             "QuantityPointPosition", "IsDrawerOpen"}) {
        flagWrites += static_cast<std::size_t>(std::count(written.begin(), written.end(), name));
    }
    EXPECT_EQ(flagWrites, 5u);

    // All 48 bits set is not printed as the number 281474976710655 but as a fixed text of question
    // marks.
    bench.device.updateState([](sim::DeviceState& s) { s.inn = 0xFFFF'FFFF'FFFFULL; });
    ASSERT_EQ(ci.GetECRStatus(), 0);
    EXPECT_EQ(ci.Get_INN(), "?? ??????");
}

TEST(ClassicMethods, ShortStatusAndMetrics) {
    sim::DeviceState state;
    state.batteryByte = 250;
    state.powerByte = 200;
    state.operationCount = 7;
    ClassicBench bench(state);
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0);
    ASSERT_EQ(ci.GetShortECRStatus(), 0);
    // Compared exactly, with no tolerance. The expected numbers are 250/51 and 200/9 rounded to
    // single precision and then widened, so doing the conversion in double would change the last
    // digits and fail.
    EXPECT_EQ(ci.Get_BatteryVoltage(), 4.901960849761963);
    EXPECT_EQ(ci.Get_PowerSourceVoltage(), 22.22222137451172);
    EXPECT_EQ(ci.Get_QuantityOfOperations(), 7);

    struct Case {
        std::uint8_t major;
        std::uint8_t minor;
        bool shortStatus;
    };
    // The version is compared as a pair: 1.1 is too old and 1.2 is enough, and 2.0 passes although
    // its minor number is lower than 2. The capability is worked out anew on each metrics call, as
    // one connection serves all three cases.
    for (const Case c : {Case{1, 1, false}, Case{1, 2, true}, Case{2, 0, true}}) {
        bench.device.updateState([&](sim::DeviceState& s) {
            s.protocolVersion = c.major;
            s.protocolSubversion = c.minor;
        });
        ASSERT_EQ(ci.GetDeviceMetrics(), 0);
        EXPECT_EQ(ci.Get_UMajorProtocolVersion(), c.major);
        EXPECT_EQ(ci.Get_UMinorProtocolVersion(), c.minor);
        EXPECT_EQ(ci.Get_CapGetShortECRStatus(), c.shortStatus) << int(c.major) << int(c.minor);
    }
    ASSERT_EQ(ci.ReadLoaderVersion(), 0);
    EXPECT_EQ(ci.Get_LoaderVersion(), "66051");
}

TEST(ClassicMethods, ModelParameters) {
    ClassicBench bench;
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0);
    struct Case {
        int number;
        int result;
        std::string description;
        int value;
    };
    // Number 83 is the last one accepted and 84 the first refused. A reserved number such as 50
    // still succeeds, with value 0.
    const Case cases[] = {
        {0, 0, "Journal tape weight sensor", 0},
        {36, 0, "Support for 6BH command(get error description command)", 1},
        {50, 0, "Reserved", 0},
        {64, 0, "Font1 print width", 48},
        {75, 0, modelParameterName(75, kLanguageEnglish), 256},
        {83, 0, modelParameterName(83, kLanguageEnglish), 17},
        {84, -9, "", 0},
    };
    for (const auto& c : cases) {
        // Both reads take their parameter number from this property, so it must be set before
        // either call.
        ci.Set_ModelParamNumber(c.number);
        EXPECT_EQ(ci.ReadModelParamDescription(), c.result) << c.number;
        EXPECT_EQ(ci.ReadModelParamValue(), c.result) << c.number;
        if (c.result != 0) {
            EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property ModelParamNumber");
            // A refused number has no description or value to compare, so the output properties
            // are left unchecked.
            continue;
        }
        EXPECT_EQ(ci.Get_ModelParamDescription(), c.description) << c.number;
        EXPECT_EQ(ci.Get_ModelParamValue(), c.value) << c.number;
    }
}

TEST(ClassicMethods, ConnectFailures) {
    struct Case {
        const char* what;
        std::string uri;
        int result;
    };
    const Case cases[] = {
        {"nobody listens", "tcp://127.0.0.1:1?timeout=500", -1},
        {"a type without a link", "", -1},
    };
    for (const auto& c : cases) {
        classic_interface ci("connect-fail");
        if (c.uri.empty()) {
            ci.Set_ConnectionType(ConnectionType::ESCAPE);
        } else {
            ci.Set_ConnectionURI(c.uri);
        }
        // Connect turns a failure into its return code and the result properties, whereas the
        // Connected property below throws for the same cause.
        EXPECT_EQ(ci.Connect(), c.result) << c.what;
        EXPECT_EQ(ci.Get_ResultCode(), c.result) << c.what;
        EXPECT_EQ(ci.Get_ResultCodeDescription(), errorText(c.result, kLanguageEnglish));
        EXPECT_FALSE(ci.Get_Connected()) << c.what;
        // The property form lets the failure out.
        EXPECT_THROW(ci.Set_Connected(true), BadCommandResultException) << c.what;
    }
}

TEST(ClassicMethods, ConnectedPropertyConnectsAndDisconnects) {
    ClassicBench bench;
    classic_interface& ci = bench.ci;
    // Clearing the property while unconnected opens no link. The accepted count then goes 0, 1, 1,
    // 2: setting true on a live link keeps it, but an explicit Connect replaces it.
    ci.Set_Connected(false);
    EXPECT_EQ(bench.tcp.acceptedCount(), 0u);
    ci.Set_Connected(true);
    EXPECT_TRUE(ci.Get_Connected());
    EXPECT_EQ(bench.tcp.acceptedCount(), 1u);
    ci.Set_Connected(true);
    EXPECT_EQ(bench.tcp.acceptedCount(), 1u);
    EXPECT_EQ(ci.Connect(), 0);  // a second Connect builds a new link
    EXPECT_EQ(bench.tcp.acceptedCount(), 2u);
    ci.Set_Connected(false);
    EXPECT_FALSE(ci.Get_Connected());
    EXPECT_EQ(ci.Get_ResultCode(), 0);
}

TEST(ClassicMethods, DeviceErrorsReadTheDevicesOwnText) {
    ClassicBench bench;
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0);

    // Drops the requests sent while connecting, so the code lists below hold just the traffic of
    // the failing commands.
    bench.device.clearRequests();
    ci.Set_Password(99);  // a password the device refuses
    EXPECT_EQ(ci.Beep(), 0x4F);
    EXPECT_EQ(ci.Get_ResultCode(), 0x4F);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), errorText(0x4F, kLanguageEnglish));
    EXPECT_EQ(ci.Get_ErrorDescription(), "Invalid password");
    EXPECT_TRUE(ci.Get_Connected());
    // The failed Beep (0x13) is followed by an automatic request for the error text (0x6B). That
    // second exchange succeeds but must not overwrite the 0x4F of the first.
    EXPECT_EQ(bench.requestCodes(), (Codes{0x13, 0x6B}));

    // A device that does not know the text request is not asked again.
    bench.device.clearRequests();
    // Makes the text request itself fail with 55. The caller still sees 0x4F, the text is left
    // empty, and the second Beep goes out with no 0x6B behind it.
    bench.device.overrideAnswer(0x6B, sim::Answer{55, {}});
    EXPECT_EQ(ci.Beep(), 0x4F);
    EXPECT_EQ(ci.Get_ErrorDescription(), "");
    EXPECT_EQ(ci.Beep(), 0x4F);
    EXPECT_EQ(bench.requestCodes(), (Codes{0x13, 0x6B, 0x13}));
    EXPECT_FALSE(ci.impl().errorDescriptionEnabled);

    ci.Set_Password(1);
    EXPECT_EQ(ci.Beep(), 0);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "No errors");
}

TEST(ClassicMethods, UnsupportedMethodsAnswerNotSupported) {
    ClassicBench bench;
    classic_interface& ci = bench.ci;
    ASSERT_EQ(ci.Connect(), 0);
    bench.device.clearRequests();
    // Calls through member pointers so that one body covers several methods. Each must answer
    // locally: the request list, cleared after connecting, has to stay empty, and the link stays
    // up.
    for (auto method : {&classic_interface::BuyEx, &classic_interface::AboutBox,
                        &classic_interface::FNBindMarkingItem, &classic_interface::Sale2}) {
        EXPECT_EQ((ci.*method)(), -12);
        EXPECT_EQ(ci.Get_ResultCode(), -12);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), "Not supported");
        EXPECT_TRUE(ci.Get_Connected());
    }
    EXPECT_TRUE(bench.device.requests().empty());
    // Needs no device exchange to be useful here: it replaces the leftover -12 with success, which
    // the description then shows.
    EXPECT_EQ(ci.ClearResult(), 0);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "No errors");
}

}  // namespace
}  // namespace vestra

// What a failed method reports beside its code: a code the device answered is described by the
// device (its last error, asked for with 6B); a code the driver made itself is described by the
// driver's own text, and the device is not asked, as its last error belongs to some other
// command ("No errors" beside the failure).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classic/classic_interface.hpp"
#include "messages/message_catalogue.hpp"
#include "tests/classic/classic_bench.hpp"

namespace vestra {
namespace failure_texts_test {

using test::ClassicBench;
using Codes = std::vector<std::uint16_t>;

constexpr std::uint8_t kBadFsState = 2;
constexpr std::uint8_t kBadPassword = 0x4F;
const std::string kDeviceFsStateText = "FS state does not allow it (device)";

std::string driverText(std::int32_t code) { return errorText(code, kLanguageEnglish); }

struct Case {
    const char* name;
    // Sets up the device and the inputs of the failing call.
    std::function<void(sim::DeviceSimulator&, classic_interface&)> prepare;
    int (classic_interface::*method)();
    std::int32_t code;
    std::string resultText;
    std::string errorDescription;
    // The requests of the failing call.
    Codes sent;
};

TEST(FailureTexts, TheDeviceDescribesOnlyTheCodesItAnswered) {
    const Case cases[] = {
        {"a sale text longer than the V1 frame",
         [](sim::DeviceSimulator&, classic_interface& ci) {
             ci.Set_Quantity(1);
             ci.Set_Price(100);
             ci.Set_StringForPrinting(std::string(300, 'y'));
         },
         &classic_interface::Sale,
         51,
         driverText(51),
         driverText(51),
         {}},
        {"a marking code longer than the V1 frame",
         [](sim::DeviceSimulator&, classic_interface& ci) {
             ci.Set_BarCode(std::string(250, '7'));
             ci.Set_ItemStatus(1);
         },
         &classic_interface::FNCheckItemBarcode,
         51,
         driverText(51),
         driverText(51),
         {}},
        {"an answer for another command",
         [](sim::DeviceSimulator& device, classic_interface&) {
             device.overrideRawAnswer(0x13, {0x14, 0x00, 0x01});
         },
         &classic_interface::Beep,
         -11,
         driverText(-11),
         driverText(-11),
         {0x13}},
        {"an input out of range",
         [](sim::DeviceSimulator&, classic_interface& ci) { ci.Set_Price(-1); },
         &classic_interface::Sale,
         -9,
         "Invalid property Price",
         "Invalid property Price",
         {}},
        {"a method that is not supported",
         [](sim::DeviceSimulator&, classic_interface&) {},
         &classic_interface::BuyEx,
         -12,
         driverText(-12),
         driverText(-12),
         {}},
        {"a command the device refuses",
         [](sim::DeviceSimulator& device, classic_interface&) {
             device.overrideAnswer(0x13, sim::Answer{kBadPassword, {}});
         },
         &classic_interface::Beep,
         kBadPassword,
         driverText(kBadPassword),
         "Invalid password",
         {0x13, 0x6B}},
        {"the fiscal storage refuses to give its outgoing data",
         [](sim::DeviceSimulator& device, classic_interface& ci) {
             device.overrideAnswer(0xFF30, sim::Answer{kBadFsState, {}});
             ci.Set_OFDServer("127.0.0.1");
             ci.Set_OFDPort(1);
             ci.Set_Timeout(3000);
         },
         &classic_interface::OFDExchange,
         kBadFsState,
         driverText(kBadFsState),
         kDeviceFsStateText,
         {0xFF30, 0x6B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state;
        // Room for long texts, which protocol V1 cannot carry.
        state.wide.maxCmdLength = 512;
        // As a real device does: a success too replaces the last error, so a question asked
        // after a request that never went out reads "No errors".
        state.lastErrorFollowsEveryAnswer = true;
        state.errorTexts[kBadFsState] = kDeviceFsStateText;
        ClassicBench bench(state, sim::Protocol::V1);
        classic_interface& ci = bench.ci;
        ASSERT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        // A description left from an earlier failure must not stay beside the new code.
        ci.Set_Password(99);
        ASSERT_EQ(ci.Beep(), kBadPassword);
        ASSERT_EQ(ci.Get_ErrorDescription(), "Invalid password");
        ci.Set_Password(1);
        ASSERT_EQ(ci.Beep(), 0);

        bench.device.clearRequests();
        c.prepare(bench.device, ci);
        EXPECT_EQ((ci.*c.method)(), c.code);
        EXPECT_EQ(ci.Get_ResultCode(), c.code);
        EXPECT_EQ(ci.Get_ResultCodeDescription(), c.resultText);
        EXPECT_EQ(ci.Get_ErrorDescription(), c.errorDescription);
        EXPECT_EQ(bench.requestCodes(), c.sent);
        EXPECT_TRUE(ci.Get_Connected());
    }
}

}  // namespace failure_texts_test
}  // namespace vestra

// The console's error text of a failed row: a code the device answered is described by the
// device (its last error, asked for with 6B); a code the driver made itself is described by the
// driver's own text, and the device is not asked, as its last error belongs to some other
// command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "tests/deskrun_vestra/simulated_console.hpp"
#include "tests/sim/ofd_table.hpp"

namespace deskrun_test {
namespace console_failure_texts_test {

using Keys = std::vector<std::uint16_t>;

constexpr std::uint8_t kBadFsState = 2;
constexpr std::uint8_t kBadPassword = 0x4F;
const std::string kDeviceFsStateText = "FS state does not allow it (device)";

std::string driverText(std::int32_t code) { return std::string(vestra::errorText(code, 0)) + "\n"; }

// A raw command of `size` bytes in the console's hex form.
std::string hexCommand(std::size_t size) {
    std::string text = "AB";
    for (std::size_t i = 1; i < size; ++i) text += " 00";
    return text;
}

struct Case {
    const char* name;
    std::vector<std::string> words;
    // Sets up the device.
    std::function<void(sim::DeviceSimulator&)> prepare;
    int status;
    std::string err;
    // The row's last requests (an OFD exchange reads the device's OFD table first).
    Keys lastSent;
};

TEST(ConsoleFailureTexts, TheDeviceDescribesOnlyTheCodesItAnswered) {
    const Case cases[] = {
        {"a raw command longer than the V1 frame",
         {"hex-cmd", hexCommand(300)},
         [](sim::DeviceSimulator&) {},
         51,
         driverText(51),
         {}},
        {"an answer for another command",
         {"beep"},
         [](sim::DeviceSimulator& device) {
             device.overrideRawAnswer(0x13, {0x14, 0x00, 0x01});
         },
         -11 & 0xFF,
         driverText(-11),
         {0x13}},
        {"a command the device refuses",
         {"beep"},
         [](sim::DeviceSimulator& device) {
             device.overrideAnswer(0x13, sim::Answer{kBadPassword, {}});
         },
         kBadPassword,
         "Invalid password\n",
         {0x13, 0x6B}},
        {"the fiscal storage refuses to give its outgoing data",
         {"ofd-exchange-once"},
         [](sim::DeviceSimulator& device) {
             device.updateState(
                 [](sim::DeviceState& s) { sim::setOfdTable(s, "127.0.0.1", 1, 3000); });
             device.overrideAnswer(0xFF30, sim::Answer{kBadFsState, {}});
         },
         kBadFsState,
         "OFD exchange failed: the fiscal storage refused to give its message\n" +
             kDeviceFsStateText + "\n",
         {0xFF30, 0x6B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedConsole console{sim::Protocol::V1};
        console.device.updateState([](sim::DeviceState& s) {
            // Room for long requests, which protocol V1 cannot carry.
            s.wide.maxCmdLength = 512;
            // As a real device does: a success too replaces the last error.
            s.lastErrorFollowsEveryAnswer = true;
            s.lastError = kBadPassword;
            s.errorTexts[kBadFsState] = kDeviceFsStateText;
        });
        c.prepare(console.device);
        const auto r = console.run(c.words);
        EXPECT_EQ(r.exitStatus, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        Keys sent;
        for (const auto& request : console.device.requests()) sent.push_back(request.code);
        ASSERT_GE(sent.size(), c.lastSent.size());
        EXPECT_EQ(Keys(sent.end() - static_cast<std::ptrdiff_t>(c.lastSent.size()), sent.end()),
                  c.lastSent);
        // The device is asked only about the code it answered.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x6B),
                  std::count(c.lastSent.begin(), c.lastSent.end(), 0x6B));
        if (c.lastSent.empty()) EXPECT_EQ(sent, Keys{});
    }
}

}  // namespace console_failure_texts_test
}  // namespace deskrun_test

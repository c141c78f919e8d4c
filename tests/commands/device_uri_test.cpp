/*
 * Checks how a device URI becomes a host and port: a text that parses gives its own, and one that
 * does not gives the configured device address with port 7778.
 */
#include "commands/device_uri.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "commands/default_settings.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"

namespace vestra {
namespace device_uri_test {

TEST(DeviceUri, UnparsableTextGivesTheDefaultDeviceAddressSetting) {
    // Cleared first so that the built-in address is the one expected.
    unsetenv(settings::kDeviceAddressVar);
    EXPECT_EQ(getUriHostPort("COM3"),
              (std::pair<std::string, std::uint16_t>{settings::kDefaultDeviceAddress, 7778}));
    setenv(settings::kDeviceAddressVar, "127.0.0.9", 1);
    EXPECT_EQ(getUriHostPort("not a uri"),
              (std::pair<std::string, std::uint16_t>{"127.0.0.9", 7778}));
    // The variable is still set here, so the host in the URI must win over it.
    EXPECT_EQ(getUriHostPort("tcp://127.0.0.1:9000"),
              (std::pair<std::string, std::uint16_t>{"127.0.0.1", 9000}));
    unsetenv(settings::kDeviceAddressVar);
}

}  // namespace device_uri_test
}  // namespace vestra

// Built-in defaults and their environment overrides.
#include "commands/default_settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "protocol/protocol_v2.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"
#include "tests/support/scoped_env.hpp"

namespace vestra::settings {
namespace default_settings_test {

using test::ScopedEnv;

// The result comes back through the second argument, and the return value says whether the text
// was usable.
TEST(PasswordSetting, AcceptsOnlyPlainDecimal32BitNumbers) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    // 4294967295 is the largest 32-bit value. One more must be refused and not wrap round to 0.
    // Blanks, signs, hex and trailing letters are refused as well, so "12ab" does not count as 12.
    const std::vector<Case> cases{
        {"0", 0u},          {"30", 30u},  {"4294967295", 4294967295u},
        {"4294967296", {}}, {"", {}},     {" 1", {}},
        {"1 ", {}},         {"-1", {}},   {"+1", {}},
        {"12ab", {}},       {"0x10", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 77 is a marker: a refused text must leave the caller's value alone, which is why the
        // expected value falls back to 77.
        std::uint32_t value = 77;
        EXPECT_EQ(parsePasswordSetting(c.text, value), c.value.has_value());
        EXPECT_EQ(value, c.value.value_or(77));
    }
}

TEST(PasswordSetting, EnvironmentOverridesTheDefaultWhenUsable) {
    struct Case {
        const char* variable;
        // The reader is kept as a function and called inside each block, after the variable has
        // been changed. Caching the first result would break the later blocks.
        std::uint32_t (*read)();
        std::uint32_t builtIn;
    };
    const std::vector<Case> cases{
        {kOperatorPasswordVar, operatorPassword, kDefaultOperatorPassword},
        {kSysAdminPasswordVar, sysAdminPassword, kDefaultSysAdminPassword},
        {kTaxPasswordVar, taxPassword, kDefaultTaxPassword}};
    test::pinLogPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            // Null means the variable is not set at all, so a value from the surrounding
            // environment cannot affect the built-in default expected here.
            ScopedEnv env(c.variable, nullptr);
            EXPECT_EQ(c.read(), c.builtIn);
        }
        {
            ScopedEnv env(c.variable, "4711");
            EXPECT_EQ(c.read(), 4711u);
        }
        {
            // An unusable text counts as no setting: the reader gives the built-in password and
            // not 0.
            ScopedEnv env(c.variable, "not a number");
            EXPECT_EQ(c.read(), c.builtIn);
        }
    }
}

TEST(DeviceAddressSetting, RefusesTextsThatWouldReshapeTheUri) {
    test::pinLogPath();
    {
        ScopedEnv env(kDeviceAddressVar, nullptr);
        EXPECT_EQ(deviceAddress(), kDefaultDeviceAddress);
    }
    {
        ScopedEnv env(kDeviceAddressVar, "10.0.0.5");
        EXPECT_EQ(deviceAddress(), "10.0.0.5");
    }
    // Each text contains something with a meaning of its own in a URI, or is empty or has a blank.
    // "host:7777" is refused too, because this setting carries an address without a port.
    for (const char* bad : {"", "host/path", "host?x=1", "user@host", "host:7777", "a b"}) {
        SCOPED_TRACE(bad);
        ScopedEnv env(kDeviceAddressVar, bad);
        EXPECT_EQ(deviceAddress(), kDefaultDeviceAddress);
    }
}

TEST(OfdSettings, HostAndPortFromTheEnvironmentWhenUsable) {
    test::pinLogPath();
    // Without a setting, the OFD host is the machine's own name. The array is zero-filled and one
    // byte is held back, so the name ends in a zero even if gethostname cuts it short.
    std::array<char, 256> name{};
    ASSERT_EQ(::gethostname(name.data(), name.size() - 1), 0);
    {
        ScopedEnv host(kOfdHostVar, nullptr);
        ScopedEnv port(kOfdPortVar, nullptr);
        EXPECT_EQ(ofdHost(), std::string(name.data()));
        EXPECT_EQ(ofdPort(), kDefaultOfdPort);
    }
    // Unlike the device address, this host may contain colons, so a bare IPv6 address is accepted.
    // The bracketed form is refused below.
    for (const char* good : {"ofd.example.org", "10.0.0.7", "::1"}) {
        ScopedEnv host(kOfdHostVar, good);
        EXPECT_EQ(ofdHost(), good);
    }
    for (const char* bad : {"", "host/path", "host?x=1", "user@host", "a b", "[::1]"}) {
        SCOPED_TRACE(bad);
        ScopedEnv host(kOfdHostVar, bad);
        EXPECT_EQ(ofdHost(), std::string(name.data()));
    }
    {
        ScopedEnv port(kOfdPortVar, "21101");
        EXPECT_EQ(ofdPort(), 21101);
    }
    // 0 and 65536 lie just outside the usable range of 1 to 65535. "80x" must be refused as a
    // whole and not read as 80.
    for (const char* bad : {"0", "65536", "-1", "80x", ""}) {
        SCOPED_TRACE(bad);
        ScopedEnv port(kOfdPortVar, bad);
        EXPECT_EQ(ofdPort(), kDefaultOfdPort);
    }
}

TEST(PasswordSetting, NewFacadeStartsWithTheConfiguredOperatorPassword) {
    test::pinLogPath();
    // Set before the printer is made, because a new facade takes its password from the setting. No
    // connection is needed to see it.
    ScopedEnv env(kOperatorPasswordVar, "29");
    NativeFiscalPrinter printer(test::tcpProtocol(sim::Protocol::V1, 9), false);
    EXPECT_EQ(printer.getPassword(), 29u);
}

// The built-in link of a facade made without a URI comes from the environment when the text
// parses as a URI; it is made, never opened.
TEST(DefaultLinkSetting, NamesTheLinkOfAFacadeMadeWithoutOne) {
    test::pinLogPath();
    {
        ScopedEnv env(kDefaultLinkUriVar, nullptr);
        EXPECT_EQ(defaultLinkUri(), kDefaultLinkUri);
    }
    {
        // The timeout and protocol in the query are chosen to be visible on the finished link: the
        // checks below look for 700 and for the V2 class.
        const char* uri = "tcp://127.0.0.1:9?timeout=700&protocol=v2";
        ScopedEnv env(kDefaultLinkUriVar, uri);
        EXPECT_EQ(defaultLinkUri(), uri);
        // Must be made while the variable is in force, since the constructor without arguments is
        // what picks up the default link.
        NativeFiscalPrinter printer;
        EXPECT_NE(dynamic_cast<ProtocolV2*>(&printer.getProtocol()), nullptr);
        EXPECT_EQ(printer.getProtocol().getTimeout(), 700);
        EXPECT_FALSE(printer.getProtocol().isConnected());
    }
    for (const char* bad : {"", "not a uri"}) {
        SCOPED_TRACE(bad);
        ScopedEnv env(kDefaultLinkUriVar, bad);
        EXPECT_EQ(defaultLinkUri(), kDefaultLinkUri);
    }
}

}  // namespace default_settings_test
}  // namespace vestra::settings

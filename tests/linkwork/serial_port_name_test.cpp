/*
 * Checks the mapping between COM numbers and Linux device files in both directions. COM numbers
 * start at 1 and ttyS numbers at 0, so each conversion shifts by one.
 */
#include "linkwork/serial_port_name.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

struct NameCase {
    const char* given;
    const char* opened;
};

// COM03 drops its leading zero and gives 3 - 1 = 2. COM0 has no ttyS counterpart and the 20-digit
// number is too large, so both are treated as device names. Names that begin with a slash stay
// unchanged.
TEST(SerialPortName, NormalisesUriNamesToDeviceFiles) {
    const NameCase cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM3", "/dev/ttyS2"},
        {"COM10", "/dev/ttyS9"},
        {"COM03", "/dev/ttyS2"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/7", "/dev/pts/7"},
        {"/tmp/link-to-port", "/tmp/link-to-port"},
        // Only "COM" and a port number is a Windows name; the rest are ordinary device names.
        {"com3", "/dev/com3"},
        {"CO", "/dev/CO"},
        {"COM", "/dev/COM"},
        {"XCOM1", "/dev/XCOM1"},
        {"COM0", "/dev/COM0"},
        {"COM3x", "/dev/COM3x"},
        {"COM-1", "/dev/COM-1"},
        {"COM99999999999999999999", "/dev/COM99999999999999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linkwork::normalizeSerialPortName(c.given), c.opened) << c.given;
    }
}

TEST(SerialPortName, ComNumbersMapInOnePlace) {
    EXPECT_EQ(linkwork::comPortPrefix(), "COM");
    EXPECT_EQ(linkwork::comPortName(1), "/dev/ttyS0");
    EXPECT_EQ(linkwork::comPortName(4), "/dev/ttyS3");
    // Both routes must agree: 17 gives /dev/ttyS16 through the text COM17 and through comPortName.
    for (unsigned n : {1u, 2u, 17u, 256u}) {
        EXPECT_EQ(linkwork::normalizeSerialPortName(linkwork::comPortPrefix() + std::to_string(n)),
                  linkwork::comPortName(n));
    }
}

// The result is the ttyS number plus one, so 2147483646 is the last that fits in 32 signed bits.
// Leading zeros are refused here, and COM5 is not converted first.
TEST(SerialPortName, PortNumbersOnlyForTheFilesOfNumberedPorts) {
    const struct {
        const char* path;
        std::optional<std::int32_t> number;
    } cases[] = {
        {"/dev/ttyS0", 1},
        {"/dev/ttyS4", 5},
        {"/dev/ttyS2147483646", 2147483647},
        {"/dev/ttyS2147483647", std::nullopt},
        {"/dev/ttyS99999999999", std::nullopt},
        {"/dev/ttyS04", std::nullopt},
        {"/dev/ttyS", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
        {"/dev/pts/3", std::nullopt},
        {"COM5", std::nullopt},
        {"/dev/COM0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linkwork::comPortNumber(c.path), c.number) << c.path;
}

}  // namespace

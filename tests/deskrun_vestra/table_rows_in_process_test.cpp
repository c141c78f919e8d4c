// The table rows run in process as the HTTP console API runs them, on the process's device.
#include <gtest/gtest.h>

#include <string>

#include "commands/native_fiscal_printer.hpp"
#include "deskrun_vestra/console_device.hpp"
#include "deskrun_vestra/console_main.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "tests/sim/device_simulator.hpp"

namespace deskrun {
namespace table_rows_in_process_test {

struct Printed {
    std::int32_t result;
    std::string out;
};

Printed runCaptured(const char* name, const char* args) {
    ::testing::internal::CaptureStdout();
    const auto result = run_console_command(name, args, "", nullptr);
    return {result, ::testing::internal::GetCapturedStdout()};
}

TEST(TableRowsInProcess, EachReadPrintsItsOwnAddress) {
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp(device, sim::Protocol::V2);
    // The process's device goes before the link it uses, however the test ends.
    struct DeviceReset {
        ~DeviceReset() { console_device.reset(); }
    } reset;
    console_device = vestra::createDevice(tcp.uri("timeout=3000"));
    ASSERT_EQ(console_device->getNative().connect().error, 0);

    const std::pair<const char*, const char*> reads[] = {
        {"2.1.2", "Кассир 1\n"}, {"1.1.2", "1440\n"}, {"2.1", "1\tКассир 1\n"}};
    for (const auto& [address, expected] : reads) {
        const auto printed = runCaptured("read", address);
        EXPECT_EQ(printed.result, 0) << address;
        EXPECT_EQ(printed.out, expected) << address;
    }
    // The structures were asked for once, by the first reads of each field.
    std::size_t descriptions = 0;
    for (const auto& r : device.requests()) descriptions += r.code == 0x2D ? 1 : 0;
    EXPECT_EQ(descriptions, 2u);

    EXPECT_EQ(runCaptured("write", "9.1.1").result, 0x5D);
}

}  // namespace table_rows_in_process_test
}  // namespace deskrun

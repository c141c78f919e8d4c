// The password guard over a facade, against the simulator.
#include "commands/scoped_password_lock.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace scoped_password_lock_test {

std::vector<std::uint32_t> sentPasswords(const sim::DeviceSimulator& device) {
    std::vector<std::uint32_t> result;
    for (const auto& request : device.requests()) result.push_back(request.password.value_or(0));
    return result;
}

TEST(ScopedPasswordLock, NestedGuardsSubstituteAndRestoreInTurn) {
    test::FacadeBench bench(sim::Protocol::V1);
    NativeFiscalPrinter& printer = *bench.printer;
    printer.setPassword(1);
    bench.device.clearRequests();
    {
        ScopedPasswordLock admin(printer, 30);
        EXPECT_EQ(printer.readShortStatus().operatorNumber, 30);
        {
            ScopedPasswordLock other(printer, 5);
            EXPECT_EQ(printer.readShortStatus().operatorNumber, 5);
        }
        EXPECT_EQ(printer.getPassword(), 30u);
        EXPECT_EQ(printer.readLongStatus().error, 0);
    }
    EXPECT_EQ(printer.getPassword(), 1u);
    EXPECT_EQ(printer.readShortStatus().error, 0);
    EXPECT_EQ(sentPasswords(bench.device), (std::vector<std::uint32_t>{30, 5, 30, 1}));
}

TEST(ScopedPasswordLock, RestoresWhenTheScopeIsLeftByAnException) {
    test::FacadeBench bench(sim::Protocol::V2);
    NativeFiscalPrinter& printer = *bench.printer;
    printer.setPassword(2);
    try {
        ScopedPasswordLock guard(printer, 30);
        throw std::runtime_error("abandon");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(printer.getPassword(), 2u);
    // The lock went with the guard: another thread gets through.
    std::thread other([&] { EXPECT_EQ(printer.readShortStatus().operatorNumber, 2); });
    other.join();
}

// Another thread's command cannot fall between the guarded ones, nor run with the substituted
// password: it waits for the guard and then carries its own.
TEST(ScopedPasswordLock, OtherThreadsWaitForTheGuard) {
    test::FacadeBench bench(sim::Protocol::V1);
    NativeFiscalPrinter& printer = *bench.printer;
    printer.setPassword(1);
    bench.device.clearRequests();
    std::thread other;
    {
        ScopedPasswordLock guard(printer, 30);
        printer.readShortStatus();
        other = std::thread([&] { printer.readShortStatus(); });
        printer.readShortStatus();
        printer.readShortStatus();
    }
    other.join();
    EXPECT_EQ(sentPasswords(bench.device), (std::vector<std::uint32_t>{30, 30, 30, 1}));
}

}  // namespace scoped_password_lock_test
}  // namespace vestra

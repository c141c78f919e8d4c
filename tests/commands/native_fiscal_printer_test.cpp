// The command facade: link, password, text arguments and its lock, against the simulator.
#include "commands/native_fiscal_printer.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/default_settings.hpp"
#include "linkwork/serial_io.hpp"
#include "protocol/exceptions.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra {
namespace native_fiscal_printer_test {

using test::FacadeBench;

// A loopback port on which nobody listens: bound once to learn a free number, then closed.
std::uint16_t closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class Facade : public testing::TestWithParam<sim::Protocol> {
  protected:
    FacadeBench bench{GetParam()};
    NativeFiscalPrinter& printer = *bench.printer;
};

TEST_P(Facade, ConnectAnswersZeroWithoutACode) {
    printer.disconnect();
    const BaseResponse r = printer.connect();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0xFFFF);
    EXPECT_TRUE(printer.getProtocol().isConnected());
}

TEST_P(Facade, ReconnectsAfterDisconnect) {
    printer.disconnect();
    EXPECT_FALSE(printer.getProtocol().isConnected());
    EXPECT_EQ(printer.readShortStatus().error, -1);
    EXPECT_EQ(printer.connect().error, 0);
    EXPECT_EQ(printer.readShortStatus().error, 0);
}

TEST_P(Facade, PasswordCommandsCarryTheCurrentPassword) {
    EXPECT_EQ(printer.getPassword(), settings::kDefaultOperatorPassword);
    printer.setPassword(30);
    EXPECT_EQ(printer.getPassword(), 30u);
    bench.device.clearRequests();
    const auto r = printer.readShortStatus();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, 30);
    const auto sent = bench.device.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].password, 30u);

    // A password the device does not know is the device's refusal, not a link failure.
    printer.setPassword(0x01020304);
    EXPECT_EQ(printer.readLongStatus().error, 0x4F);
}

// A bare printing command sends exactly its code and the password.
TEST_P(Facade, BeepSendsCodeAndPassword) {
    bench.device.clearRequests();
    const auto r = printer.beep();
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.operatorNumber, settings::kDefaultOperatorPassword);
    const auto sent = bench.device.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x13);
    EXPECT_EQ(sent[0].password, settings::kDefaultOperatorPassword);
    EXPECT_TRUE(sent[0].data.empty());
    EXPECT_EQ(sent[0].raw.size(), 5u);
    EXPECT_EQ(bench.device.state().beepCount, 1u);
}

// Texts without a cp1251 form are refused before anything reaches the device: an emoji, a
// Chinese character, a byte that cannot start UTF-8, and a sequence cut off at the end (which
// the strict conversion would silently drop).
TEST_P(Facade, TextWithoutDeviceFormIsRefusedUnsent) {
    const std::vector<std::string> refused{"host\xF0\x9F\x98\x80", "\xE4\xB8\xAD.cn", "a\xFF",
                                           "ab\xD0"};
    bench.device.clearRequests();
    for (const std::string& text : refused) {
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            printer.ping(text);
            ADD_FAILURE() << "no exception";
        } catch (const OutOfRangeException& e) {
            EXPECT_EQ(e.code(), -9);
            EXPECT_NE(std::string(e.what()).find("host"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(bench.device.requests().empty());
    // The lock was released on the way out.
    std::thread other([&] { EXPECT_EQ(printer.readShortStatus().error, 0); });
    other.join();
}

TEST_P(Facade, ConcurrentCallersNeverInterleaveOnTheWire) {
    constexpr int kThreads = 4;
    constexpr int kCallsEach = 15;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                const bool ok = (t % 2 == 0) ? printer.readShortStatus().error == 0
                                             : printer.getDeviceModel().name == "SIM-01";
                if (!ok) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(bench.device.requests().size(), std::size_t(kThreads * kCallsEach));
}

INSTANTIATE_TEST_SUITE_P(Tcp, Facade, testing::Values(sim::Protocol::V1, sim::Protocol::V2),
                         [](const auto& info) {
                             return std::string(test::protocolLabel(info.param));
                         });

TEST(FacadeLink, UnreachableDeviceConnectsWithMinusOne) {
    test::pinLogPath();
    NativeFiscalPrinter printer(test::tcpProtocol(sim::Protocol::V1, closedPort()), true);
    EXPECT_FALSE(printer.getProtocol().isConnected());
    EXPECT_EQ(printer.connect().error, -1);
    const auto r = printer.readShortStatus();
    EXPECT_EQ(r.error, -1);
    EXPECT_EQ(r.code, 0x10);
}

// The built-in link is the first serial port of the Linux mapping; it is never opened by the
// constructor, so every command answers -1 without traffic.
TEST(FacadeLink, DefaultLinkIsTheFirstSerialPortAndStaysClosed) {
    test::pinLogPath();
    auto printer = std::make_unique<NativeFiscalPrinter>();
    PrinterProtocol& protocol = printer->getProtocol();
    EXPECT_NE(dynamic_cast<ProtocolV1*>(&protocol), nullptr);
    const auto* serial = dynamic_cast<const linkwork::SerialIO*>(&protocol.ioLayer());
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->getPortName(), "/dev/ttyS0");
    EXPECT_EQ(serial->getOption("baudrate"), 115200);
    EXPECT_EQ(protocol.getTimeout(), 30000);
    EXPECT_FALSE(protocol.isConnected());
    EXPECT_EQ(printer->getPassword(), settings::kDefaultOperatorPassword);
    EXPECT_EQ(printer->readShortStatus().error, -1);
    EXPECT_EQ(printer->getDeviceModel().error, -1);
    EXPECT_EQ(printer->readBootloaderVersion().error, -1);
    printer.reset();
}

TEST(FacadeLink, NeedsAProtocol) {
    test::pinLogPath();
    EXPECT_THROW(NativeFiscalPrinter(nullptr, false), Exception);
}

TEST(FacadeText, DeviceTextConvertsToCp1251) {
    EXPECT_EQ(NativeFiscalPrinter::deviceText("", "x"), "");
    EXPECT_EQ(NativeFiscalPrinter::deviceText("abc 123", "x"), "abc 123");
    EXPECT_EQ(
        NativeFiscalPrinter::deviceText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "x"),
        "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(NativeFiscalPrinter::deviceText("\xE2\x82\xAC", "x"), "\x88");  // the euro sign
}

}  // namespace native_fiscal_printer_test
}  // namespace vestra

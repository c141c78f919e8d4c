/*
 * Runs the deskrun console program as a child process against a simulated device and checks its
 * stdout, stderr and exit status. Each ConsoleOnDevice case runs on four links, TCP or
 * pseudo-terminal with protocol V1 or V2, and expects the same text on all of them. A test
 * prepares the simulator first, then runs a command with the device's URI through runConsole or
 * runProcess. The ConsoleFailures cases use TCP only and cover refusals, output that cannot be
 * written, an unreachable device and settings from the environment.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/sim/device_simulator.hpp"

namespace deskrun_test {
namespace console_device_test {

enum class Link { TcpV1, TcpV2, PtyV1, PtyV2 };

// These names also become test name suffixes, where GoogleTest takes only letters, digits and
// underscores.
const char* linkName(Link link) {
    switch (link) {
        case Link::TcpV1:
            return "TcpV1";
        case Link::TcpV2:
            return "TcpV2";
        case Link::PtyV1:
            return "PtyV1";
        case Link::PtyV2:
            return "PtyV2";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can still warn about a missing case.
    return "?";
}

// A simulated device reachable over one link; the front end goes before the device it serves.
struct SimulatedDevice {
    // Declared first so that it is built before the front ends that use it and destroyed after
    // them.
    sim::DeviceSimulator device;
    std::unique_ptr<sim::TcpFrontEnd> tcp;
    std::unique_ptr<sim::PtyFrontEnd> pty;
    std::string uri;

    // Exactly one of tcp and pty is set and the other stays null. The front end supplies the URI,
    // so a test need not know which link it runs on.
    explicit SimulatedDevice(Link link) {
        const bool v2 = link == Link::TcpV2 || link == Link::PtyV2;
        const auto protocol = v2 ? sim::Protocol::V2 : sim::Protocol::V1;
        if (link == Link::TcpV1 || link == Link::TcpV2) {
            tcp = std::make_unique<sim::TcpFrontEnd>(device, protocol);
            uri = tcp->uri("timeout=3000");
        } else {
            pty = std::make_unique<sim::PtyFrontEnd>(device, protocol);
            uri = pty->uri("timeout=3000&baudrate=115200");
        }
    }
    // Runs before the members are destroyed, so the front end is gone before the device even if
    // the fields are reordered. Resetting the null pointer does nothing.
    ~SimulatedDevice() {
        tcp.reset();
        pty.reset();
    }
};

ProcessResult runConsole(const std::string& command, const std::string& uri,
                         const std::string& password = "30", const std::string& args = "") {
    std::vector<std::string> argv{command};
    // An empty args adds no argument at all, so this helper cannot pass an empty one to the
    // program.
    if (!args.empty()) argv.push_back(args);
    // The c_str pointers stay valid for the whole loop, and push_back makes a std::string from
    // each.
    for (const auto& option : {"-a", uri.c_str(), "-p", password.c_str()}) argv.push_back(option);
    return runProcess(deskrunPath(), argv, consoleOptions());
}

// Bit i of the flags belongs to keys[i]: flags 0x0002 is bit 1, so the line for 02, Receipt paper
// roll, reads true. A bit outside 0 to 15 gives false on each line.
std::string allFlagsFalseExcept(int bit) {
    static const char* const keys[] = {" 01. Journal paper roll",
                                       " 02. Receipt paper roll",
                                       " 03. Slip up paper sensor",
                                       " 04. Slip low paper sensor",
                                       " 05. 2 digits after decimal point in price",
                                       " 06. Crypto journal available",
                                       " 07. Journal optical sensor",
                                       " 08. Receipt optical sensor",
                                       " 09. Journal lever is down",
                                       " 10. Receipt lever is down",
                                       " 11. Cover is opened",
                                       " 12. Cash drawer opened",
                                       " 13. Presenter in paper sensor",
                                       " 14. Presenter out paper sensor",
                                       " 15. Crypto journal near end",
                                       " 16. Extended quantity precision"};
    std::string lines;
    for (int i = 0; i < 16; ++i) {
        lines += std::string{keys[i]} + (i == bit ? "\ttrue\n" : "\tfalse\n");
    }
    return lines;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in Link's namespace.
// Failures then show TcpV1 instead of a raw value.
void PrintTo(Link link, std::ostream* os) { *os << linkName(link); }

class ConsoleOnDevice : public ::testing::TestWithParam<Link> {};

TEST_P(ConsoleOnDevice, StatusPrintsTheLongStatusLines) {
    SimulatedDevice sim(GetParam());
    sim.device.updateState([](sim::DeviceState& s) {
        // The two digits print with a dot between them, as 1.5.
        s.firmwareVersion = "15";
        s.firmwareBuild = 1234;
        // Day, month and two-digit year: 24 prints as 2024.
        s.firmwareDate = {15, 3, 24};
        s.logicalNumber = 7;
        s.documentNumber = 321;
        s.flags = 0x0002;
        s.mode = 0x18;
        s.submode = 6;
        s.portNumber = 2;
        s.date = {1, 2, 25};
        s.time = {12, 30, 45};
        // Needs more than 32 bits: the value prints as 78187493530, while one cut to 32 bits would
        // print as 878082202.
        s.serialNumber = 0x123456789AULL;
        s.sessionNumber = 99;
        s.inn = 1;
    });
    const auto r = runConsole("status", sim.uri);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    // Lines come sorted by key, not in the order of the state's fields, with the sixteen flag
    // lines right after FlagsFR. The comparison is exact, so a new key has to go in at its sorted
    // place.
    EXPECT_EQ(r.out,
              "Command\tFull printer status\n"
              "Document number\t321\n"
              "ECR date\t01.02.2025\n"
              "ECR time\t12:30:45\n"
              "Firmware build\t1234\n"
              "Firmware date\t15.03.2024\n"
              "Firmware version\t1.5\n"
              "FlagsFR\t2\n" +
                  allFlagsFalseExcept(1) +
                  "INN\t1\n"
                  "Last day number\t99\n"
                  "Mode\t24, Opened document: buy\n"
                  "Port number\t2\n"
                  "Serial number\t78187493530\n"
                  "Store printer number\t7\n"
                  "Submode\t6, Unknown submode\n");
}

TEST_P(ConsoleOnDevice, ShortStatusPrintsTheShortStatusLines) {
    SimulatedDevice sim(GetParam());
    sim.device.updateState([](sim::DeviceState& s) {
        // Sets bit 15, the highest of the sixteen. It must print as 32768, not as a negative
        // 16-bit number.
        s.flags = 0x8000;
        s.mode = 0x4E;
        s.submode = 5;
        // Two different bytes reveal a wrong byte order: 0x0102 is 258, but swapped it would be
        // 513.
        s.operationCount = 0x0102;
        s.batteryByte = 0;
        // Prints as 24.000000, so the raw byte counts nine units to the volt.
        s.powerByte = 216;
    });
    const auto r = runConsole("short-status", sim.uri);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out,
              "Battery voltage\t0.000000\n"
              "Command\tShort printer status\n"
              "FlagsFR\t32768\n" +
                  allFlagsFalseExcept(15) +
                  "Mode\t78, Document printed\n"
                  "Power source voltage\t24.000000\n"
                  "Receipt operations count\t258\n"
                  "Submode\t5, Operation printing stage\n");
}

TEST_P(ConsoleOnDevice, ModelPrintsTheDeviceParameters) {
    SimulatedDevice sim(GetParam());
    sim.device.updateState([](sim::DeviceState& s) {
        s.deviceType = 1;
        s.deviceSubtype = 2;
        s.protocolVersion = 3;
        s.protocolSubversion = 4;
        s.deviceModel = 250;
        s.codePage = 0;
        // The bytes CA CA D2 must come out in UTF-8 as D0 9A D0 9A D0 A2, while the ASCII tail
        // stays unchanged.
        s.modelName = "\xCA\xCA\xD2-01";  // cp1251
    });
    const auto r = runConsole("model", sim.uri);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out,
              "Codepage\t0\n"
              "Command\tDevice parameters\n"
              "Device description\t\xD0\x9A\xD0\x9A\xD0\xA2-01\n"
              "Device model\t250\n"
              "Device subtype\t2\n"
              "Device type\t1\n"
              "Protocol subversion\t4\n"
              "Protocol version\t3\n");
}

TEST_P(ConsoleOnDevice, FontAndBootloaderVersion) {
    SimulatedDevice sim(GetParam());
    sim.device.updateState([](sim::DeviceState& s) {
        // The command's font argument counts from 1. Font 1 gives 576 / 12 = 48 symbols in a line;
        // font 2 has width 0, for which the program prints unknown, as there is nothing to divide
        // by.
        s.fonts = {sim::FontInfo{576, 12, 24}, sim::FontInfo{384, 0, 16}};
        // Prints as the decimal 16909060, alone on its line without a key.
        s.bootloaderVersion = 0x01020304;
    });
    const auto font = runConsole("font", sim.uri, "30", "1");
    EXPECT_EQ(font.exitStatus, 0) << font.err;
    EXPECT_EQ(font.out,
              "Command\tRead font parameters\n"
              "area width dots\t576\n"
              "symbol height\t24\n"
              "symbol width\t12\n"
              "symbols in line\t48\n"
              "total fonts\t2\n");
    const auto zeroWidth = runConsole("font", sim.uri, "30", "2");
    EXPECT_NE(zeroWidth.out.find("symbols in line\tunknown\n"), std::string::npos);
    const auto bootloader = runConsole("bootloader-version", sim.uri);
    EXPECT_EQ(bootloader.exitStatus, 0) << bootloader.err;
    EXPECT_EQ(bootloader.out, "16909060\n");
}

TEST_P(ConsoleOnDevice, BeepSoundsOnceAndPrintsNothing) {
    SimulatedDevice sim(GetParam());
    const auto beep = runConsole("beep", sim.uri);
    EXPECT_EQ(beep.exitStatus, 0) << beep.err;
    EXPECT_EQ(beep.out, "");
    // Read from the simulator because beep prints nothing. A count of 1 rules out both a lost
    // command and a repeated one.
    EXPECT_EQ(sim.device.state().beepCount, 1u);
}

// Without this the TEST_P cases above would not run. The lambda puts the link's name in place of
// the index at the end of each test name, as in BeepSoundsOnceAndPrintsNothing/TcpV1.
INSTANTIATE_TEST_SUITE_P(Links, ConsoleOnDevice,
                         ::testing::Values(Link::TcpV1, Link::TcpV2, Link::PtyV1, Link::PtyV2),
                         [](const auto& info) { return linkName(info.param); });

TEST(ConsoleFailures, StatusThatCannotBeWrittenIsAFailure) {
    SimulatedDevice sim(Link::TcpV1);
    auto options = consoleOptions();
    // Writes to /dev/full fail as if the disk were full. The device answers normally and only the
    // output is lost, which still must not end with 0.
    options.stdoutFile = "/dev/full";
    const auto r = runProcess(deskrunPath(), {"status", "-a", sim.uri, "-p", "30"}, options);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "cannot write standard output\n");
}

TEST(ConsoleFailures, DeviceResultPrintsTheDevicesDescription) {
    SimulatedDevice sim(Link::TcpV1);
    // The text is stored in cp1251 and must reach stderr in UTF-8, two bytes for each of the six
    // letters.
    sim.device.updateState(
        [](sim::DeviceState& s) { s.errorTexts[0x33] = "\xCE\xF8\xE8\xE1\xEA\xE0"; });
    sim.device.overrideAnswer(0x11, sim::Answer{0x33, {}});
    const auto r = runConsole("status", sim.uri);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\xD0\x9E\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0\n");  // "Ошибка"
    // A refusal by the device ends with the device's own code, here 51 in decimal.
    EXPECT_EQ(r.exitStatus, 0x33);
}

TEST(ConsoleFailures, FontFailuresAreExceptionsWithStatusOne) {
    SimulatedDevice sim(Link::TcpV1);
    const std::pair<std::string, std::string> cases[] = {
        {"0", "bad font number\n"},
        {"9", "Incorrect command parameters\n"},  // the driver's text of the refusal
    };
    // With two fonts, 9 is past the end and is refused with the driver's text, while 0 has a
    // message of its own. Both end with 1, unlike the status refusal above, which ends with the
    // device's code.
    sim.device.updateState([](sim::DeviceState& s) { s.fonts.resize(2); });
    for (const auto& [args, text] : cases) {
        const auto r = runConsole("font", sim.uri, "30", args);
        EXPECT_EQ(r.out, "") << args;
        EXPECT_EQ(r.err, text) << args;
        EXPECT_EQ(r.exitStatus, 1) << args;
    }
}

TEST(ConsoleFailures, WrongPasswordEndsWithTheDevicesCode) {
    SimulatedDevice sim(Link::TcpV2);
    // The other tests pass 30. With 99 the simulator refuses with 0x4F, and that code becomes the
    // exit status unchanged.
    const auto r = runConsole("short-status", sim.uri, "99");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Invalid password\n");
    EXPECT_EQ(r.exitStatus, 0x4F);
}

TEST(ConsoleFailures, DriverCodeOnAConnectedLinkPrintsTheDriversText) {
    SimulatedDevice sim(Link::TcpV1);
    sim.device.overrideRawAnswer(0x11, {0x12, 0x00});  // echoes another command
    const auto r = runConsole("status", sim.uri);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Protocol error\n");
    // An exit status keeps only the low eight bits, so the driver code -11 appears as 245.
    EXPECT_EQ(r.exitStatus, -11 & 0xFF);
}

TEST(ConsoleFailures, UnreachableDeviceEndsWithTheConnectionCode) {
    // A bound socket that never listens: connections to it are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zero-initialised, so the port is 0 and bind lets the system choose a free one; getsockname
    // then reads back which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string uri =
        "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "?timeout=500";
    // The socket stays open until the loop ends, which keeps the port from being given to another
    // process. Status 255 is -1 in eight bits.
    for (const char* command : {"status", "short-status", "model"}) {
        const auto r = runConsole(command, uri);
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err, "Inout error\n") << command;
        EXPECT_EQ(r.exitStatus, 255) << command;
    }
    ::close(fd);
}

TEST(ConsoleFailures, UriFromTheEnvironmentWhenNoOptionGivesOne) {
    SimulatedDevice sim(Link::TcpV1);
    // runConsole is no use here, as it passes -a and -p on each call. The URI and password must
    // come from these two variables alone.
    auto options = consoleOptions();
    options.env["VESTRA_CT_URL"] = sim.uri;
    options.env["VESTRA_CT_PASSWORD"] = "30";
    const auto r = runProcess(deskrunPath(), {"model"}, options);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("Command\tDevice parameters\n"), std::string::npos);
    // "-a" as the last argument counts as absent.
    const auto last = runProcess(deskrunPath(), {"model", "-a"}, options);
    EXPECT_EQ(last.exitStatus, 0) << last.err;
}

}  // namespace console_device_test
}  // namespace deskrun_test

/*
 * Runs SerialIO against a pseudo-terminal pair, so opening, line settings, timeouts and error
 * paths are exercised without serial hardware. The fixture owns the pair and a log capture: a test
 * opens ports on the slave path, plays the device from the master side, and judges the result by
 * return values, the terminal state and the captured log lines. Captured lines pile up until
 * log.clear(), so a test that repeats a step clears them first. Timeouts are set before the reads
 * they limit.
 */
#include "linkwork/serial_io.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/linkwork/log_capture.hpp"
#include "tests/linkwork/serial_pty.hpp"

namespace {

using linkwork::FlowControl;
using linkwork::Parity;
using linkwork::SerialIO;
using linkwork::StopBits;
using linkwork_test::LogCapture;
using linkwork_test::PtyPair;

constexpr std::string_view kLogger = "SerialIO_0x";

// Needs the same level and the whole text, but ignores position and repetition. A line left by an
// earlier step matches too, hence the log.clear() calls in the loops.
bool hasLine(const LogCapture& log, spdlog::level::level_enum level, std::string_view text) {
    const auto lines = log.linesOf(kLogger);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.level == level && line.text == text; });
}

// For lines whose tail varies or does not matter. An empty prefix matches every line, which turns
// the call into a check for anything logged at that level.
bool hasLineStarting(const LogCapture& log, spdlog::level::level_enum level,
                     std::string_view prefix) {
    const auto lines = log.linesOf(kLogger);
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
        // rfind with position 0 can match only at the start, so this is a starts-with test that
        // does not scan the rest of the text.
        return line.level == level && line.text.rfind(prefix, 0) == 0;
    });
}

class SerialIOTest : public ::testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a pair that was
    // not set up.
    void SetUp() override { ASSERT_TRUE(pty.ok()); }

    // The port comes back closed; tests call open() themselves. The return value is built directly
    // in the caller's variable, so SerialIO needs no copy or move for this.
    SerialIO makePort(std::int32_t baud = 9600, std::int32_t dataBits = 8,
                      StopBits stop = StopBits::OneStop, Parity parity = Parity::NoParity,
                      FlowControl flow = FlowControl::NoFlowControl) {
        return SerialIO(pty.slavePath(), baud, dataBits, stop, parity, flow);
    }

    // GoogleTest builds a new fixture for each test, so terminal state and captured lines do not
    // carry over between tests. Ports are locals of the test body and are destroyed before the
    // pair.
    PtyPair pty;
    LogCapture log;
};

// The last row casts numbers that the port has no names for: all three settings are logged as
// Unknown and leave the checked flags at 0, yet the open succeeds.
TEST_F(SerialIOTest, OpenAppliesEveryLineSetting) {
    struct Case {
        std::int32_t baud;
        StopBits stop;
        Parity parity;
        FlowControl flow;
        speed_t speed;
        const char* names;   // stop bits, parity and flow control as the open line names them
        tcflag_t cflagBits;  // of CSTOPB | CMSPAR | PARODD | CRTSCTS
        bool xonXoff;
    };
    // A pseudo-terminal forces 8 data bits without a parity bit of its own, so PARENB and CSIZE
    // cannot be observed here; CMSPAR and PARODD, which pick mark or space, can.
    const Case cases[] = {
        {9600, StopBits::OneStop, Parity::NoParity, FlowControl::NoFlowControl, B9600,
         "stop bits: OneStop, parity NoParity, flow control: NoFlowControl", 0, false},
        {115200, StopBits::TwoStop, Parity::MarkParity, FlowControl::HardwareControl, B115200,
         "stop bits: TwoStop, parity MarkParity, flow control: HardwareControl",
         CSTOPB | CMSPAR | PARODD | CRTSCTS, false},
        {4800, StopBits::OneStop, Parity::SpaceParity, FlowControl::SoftwareControl, B4800,
         "stop bits: OneStop, parity SpaceParity, flow control: SoftwareControl", CMSPAR, true},
        {57600, StopBits::OneStop, Parity::OddParity, FlowControl::NoFlowControl, B57600,
         "stop bits: OneStop, parity OddParity, flow control: NoFlowControl", PARODD, false},
        {19200, static_cast<StopBits>(7), static_cast<Parity>(1), static_cast<FlowControl>(9),
         B19200, "stop bits: Unknown, parity Unknown, flow control: Unknown", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        log.clear();
        SerialIO port = makePort(c.baud, 8, c.stop, c.parity, c.flow);
        ASSERT_TRUE(port.open());
        // Terminal settings belong to the device, not to one descriptor, so the pair can read back
        // what the port applied. This has to happen while the port is still open.
        const termios state = pty.slaveSettings();
        EXPECT_EQ(cfgetospeed(&state), c.speed);
        EXPECT_EQ(cfgetispeed(&state), c.speed);
        EXPECT_EQ(state.c_cflag & (CSTOPB | CMSPAR | PARODD | CRTSCTS), c.cflagBits);
        // True only when both directions are on, so the SoftwareControl row needs IXON and IXOFF
        // together.
        EXPECT_EQ((state.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonXoff);
        // Canonical mode would hold input back until a line end, and echo would send received
        // bytes back to the device.
        EXPECT_EQ(state.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_TRUE(hasLine(
            log, spdlog::level::info,
            "port: " + pty.slavePath() + ", baudrate: " + std::to_string(c.baud) + ", " + c.names));
        port.close();
        EXPECT_FALSE(port.isOpen());
    }
}

// Each row spoils one setting of an otherwise valid port: an unsupported or negative speed, one
// and a half stop bits, or a data bit count just outside 5 to 8.
TEST_F(SerialIOTest, RefusedSettingFailsOpenAndFreesThePort) {
    struct Case {
        std::int32_t baud;
        std::int32_t dataBits;
        StopBits stop;
        const char* error;
    };
    const Case cases[] = {
        {12345, 8, StopBits::OneStop, "set_option: Invalid argument"},
        {-9600, 8, StopBits::OneStop, "set_option: Invalid argument"},
        {9600, 8, StopBits::OneAndHalfStop, "set_option: Operation not supported"},
        {9600, 9, StopBits::OneStop, "invalid character_size value"},
        {9600, 4, StopBits::OneStop, "invalid character_size value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        log.clear();
        SerialIO bad = makePort(c.baud, c.dataBits, c.stop);
        EXPECT_FALSE(bad.open());
        EXPECT_FALSE(bad.isOpen());
        // The failed open must give up its exclusive claim as well as its descriptor, or later
        // opens of the terminal would be refused as busy.
        EXPECT_FALSE(pty.exclusive());
        EXPECT_TRUE(hasLine(log, spdlog::level::err, c.error));
        EXPECT_TRUE(hasLine(log, spdlog::level::warn, "open() false"));
        // Every open fails the same way: nothing of the first attempt lingers.
        EXPECT_FALSE(bad.open());

        // Opened while the refused port object still exists, so the terminal must have been freed
        // by the failed open itself and not by a destructor.
        SerialIO good = makePort();
        EXPECT_TRUE(good.open());
    }
}

TEST_F(SerialIOTest, MissingPortFailsWithTheSystemReason) {
    SerialIO port("/dev/vestra-no-such-port", 9600, 8, StopBits::OneStop, Parity::NoParity,
                  FlowControl::NoFlowControl);
    EXPECT_FALSE(port.open());
    EXPECT_TRUE(hasLine(log, spdlog::level::err, "open: No such file or directory"));
}

TEST_F(SerialIOTest, SecondOpenOfTheSamePortIsRefused) {
    SerialIO first = makePort();
    SerialIO second = makePort();
    ASSERT_TRUE(first.open());
    EXPECT_TRUE(pty.exclusive());
    EXPECT_FALSE(second.open());
    EXPECT_TRUE(hasLine(log, spdlog::level::err, "open: Device or resource busy"));
    // The refused open leaves the holder's exclusive mode alone; the holder's close ends it.
    EXPECT_TRUE(pty.exclusive());
    // The same second object that was refused above opens after this, so a busy failure leaves a
    // port reusable.
    first.close();
    EXPECT_FALSE(pty.exclusive());
    EXPECT_TRUE(second.open());
}

TEST_F(SerialIOTest, WriteAndReadThroughTheLine) {
    SerialIO port = makePort();
    port.setTimeout(2000);
    ASSERT_TRUE(port.open());

    const std::vector<std::uint8_t> request = {0x02, 0x05, 0x10, 0x1E, 0x00, 0x00, 0x00, 0x0B};
    ASSERT_TRUE(port.writeExactly(request.data(), request.size()));
    EXPECT_EQ(pty.receiveAtDevice(request.size(), std::chrono::seconds(2)), request);

    // Every byte value passes unchanged: no translation of CR, LF, XON, XOFF or DEL.
    std::vector<std::uint8_t> answer(256);
    // Fills the answer with 0 to 255, each value once and in order, so a changed, dropped or
    // inserted byte shows up in the comparison.
    for (std::size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(pty.sendFromDevice(answer));
    std::vector<std::uint8_t> got(answer.size());
    // A plain read may return with only part of the 256 bytes, so the test asks for the exact
    // count.
    ASSERT_TRUE(port.readExactly(got.data(), got.size()));
    EXPECT_EQ(got, answer);
}

TEST_F(SerialIOTest, ReadsEndAtTheDeadlineWithoutClosing) {
    SerialIO port = makePort();
    port.setTimeout(50);
    ASSERT_TRUE(port.open());
    std::uint8_t buffer[10] = {};

    // Running out of time gives 0, not the -1 of a broken line, and is not logged as a read
    // problem.
    EXPECT_EQ(port.read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(hasLineStarting(log, spdlog::level::err, "read problem"));

    // A partial answer comes back as soon as it is there, without waiting for the rest.
    port.setTimeout(5000);
    ASSERT_TRUE(pty.sendFromDevice({0x06, 0x07, 0x08}));
    EXPECT_EQ(port.read(buffer, sizeof buffer), 3);
    EXPECT_EQ(buffer[2], 0x08);

    port.setTimeout(50);
    ASSERT_TRUE(pty.sendFromDevice({0x01, 0x02, 0x03}));
    // Waits until all three bytes are queued, so the failure below comes from the seven missing
    // ones and not from late delivery.
    ASSERT_TRUE(pty.waitForPendingInput(3));
    EXPECT_FALSE(port.readExactly(buffer, sizeof buffer));
    EXPECT_TRUE(port.isOpen());
}

// Closing the master hangs up the slave. The read reports -1 and the port closes itself, unlike a
// timeout, which leaves it open.
TEST_F(SerialIOTest, DeviceHangingUpClosesTheTransport) {
    SerialIO port = makePort();
    port.setTimeout(2000);
    ASSERT_TRUE(port.open());
    pty.closeMaster();
    std::uint8_t buffer[4];
    EXPECT_EQ(port.read(buffer, sizeof buffer), -1);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(hasLineStarting(log, spdlog::level::err, "read problem: "));
}

TEST_F(SerialIOTest, ClearReceiveBufferDrainsPendingInput) {
    SerialIO port = makePort();
    port.setTimeout(200);
    EXPECT_FALSE(port.clearReceiveBuffer());
    EXPECT_TRUE(hasLine(log, spdlog::level::err, "Bad file descriptor"));

    ASSERT_TRUE(port.open());
    // Drops the error from the closed port and the line logged by open(), so the emptiness check
    // below covers just the call on an empty buffer.
    log.clear();
    EXPECT_TRUE(port.clearReceiveBuffer());
    EXPECT_TRUE(log.linesOf(kLogger).empty());

    ASSERT_TRUE(pty.sendFromDevice({1, 2, 3, 4, 5}));
    // The warning states an exact count, so all five bytes must be pending before the clear.
    ASSERT_TRUE(pty.waitForPendingInput(5));
    EXPECT_TRUE(port.clearReceiveBuffer());
    EXPECT_TRUE(hasLine(log, spdlog::level::warn, "5 bytes in recv buffer, clearing now"));
    EXPECT_TRUE(hasLine(log, spdlog::level::debug, "cleared ok"));
    std::uint8_t buffer[8];
    EXPECT_EQ(port.read(buffer, sizeof buffer), 0);
}

// Option names match exactly, including case and trailing spaces, and reading an unknown one gives
// 0. The stored speed and the speed of the line are separate: setOption stores the value even when
// the port cannot apply it.
TEST_F(SerialIOTest, BaudRateOption) {
    SerialIO port = makePort(4800);
    EXPECT_TRUE(port.hasOption("baudrate"));
    EXPECT_FALSE(port.hasOption("BAUDRATE"));
    EXPECT_FALSE(port.hasOption("baudrate "));
    EXPECT_EQ(port.getOption("BAUDRATE"), 0);
    EXPECT_EQ(port.getOption("baudrate"), 4800);

    // The request is logged before the name is checked, so an unknown option leaves both an info
    // and an error line.
    port.setOption("timeout", 5);
    EXPECT_TRUE(hasLine(log, spdlog::level::info, "set option timeout = 5"));
    EXPECT_TRUE(hasLine(log, spdlog::level::err, "unknown option timeout"));
    EXPECT_EQ(port.getOption("baudrate"), 4800);

    // Closed: the port cannot take it now, the next open does.
    log.clear();
    port.setOption("baudrate", 9600);
    EXPECT_TRUE(hasLineStarting(log, spdlog::level::err, "set_option"));
    EXPECT_EQ(port.getOption("baudrate"), 9600);
    ASSERT_TRUE(port.open());
    termios state = pty.slaveSettings();
    EXPECT_EQ(cfgetospeed(&state), B9600);

    // Open: applied at once.
    log.clear();
    port.setOption("baudrate", 115200);
    state = pty.slaveSettings();
    EXPECT_EQ(cfgetospeed(&state), B115200);
    EXPECT_FALSE(hasLineStarting(log, spdlog::level::err, ""));

    // Refused while open: reported, the port keeps its speed, the value is kept for later.
    port.setOption("baudrate", 12345);
    EXPECT_TRUE(hasLine(log, spdlog::level::err, "set_option: Invalid argument"));
    // The stored value is now 12345 while the line still runs at 115200, so getOption does not
    // tell the actual speed.
    EXPECT_EQ(port.getOption("baudrate"), 12345);
    state = pty.slaveSettings();
    EXPECT_EQ(cfgetospeed(&state), B115200);
    EXPECT_TRUE(port.isOpen());
}

TEST_F(SerialIOTest, SerialUriOpensThePortWithItsSettings) {
    struct Case {
        std::string query;
        speed_t speed;
        tcflag_t cflagBits;  // of CSTOPB | CMSPAR | PARODD
        const char* tail;    // of the open line
    };
    const Case cases[] = {
        {"", B4800, 0,
         ", baudrate: 4800, stop bits: OneStop, parity NoParity, flow control: NoFlowControl"},
        {"?parity=space&baudrate=19200", B19200, CMSPAR,
         ", baudrate: 19200, stop bits: OneStop, parity SpaceParity, flow control: NoFlowControl"},
        {"?parity=mark&stopbits=two", B4800, CMSPAR | PARODD | CSTOPB,
         ", baudrate: 4800, stop bits: TwoStop, parity MarkParity, flow control: NoFlowControl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        log.clear();
        // The slave path begins with a slash, so the URI has three in a row and an empty host
        // part. There is no close() in this loop: the next row can open the terminal only if the
        // end of io's scope released it.
        auto io = linkwork::IoLayer::createFromURI("serial://" + pty.slavePath() + c.query);
        ASSERT_TRUE(io->open());
        const termios state = pty.slaveSettings();
        EXPECT_EQ(cfgetospeed(&state), c.speed);
        EXPECT_EQ(state.c_cflag & (CSTOPB | CMSPAR | PARODD), c.cflagBits);
        EXPECT_TRUE(hasLine(log, spdlog::level::info, "port: " + pty.slavePath() + c.tail));
    }

    // Linux has no one-and-a-half stop bits: the open says so instead of using another setting.
    log.clear();
    auto half = linkwork::IoLayer::createFromURI("serial://" + pty.slavePath() + "?stopbits=1.5");
    EXPECT_FALSE(half->open());
    // The settings line appears although the open fails, so it is logged before the stop bits are
    // refused.
    EXPECT_TRUE(hasLineStarting(log, spdlog::level::info,
                                "port: " + pty.slavePath() +
                                    ", baudrate: 4800, stop bits: "
                                    "OneAndHalfStop"));
    EXPECT_TRUE(hasLine(log, spdlog::level::err, "set_option: Operation not supported"));
}

// The name is converted on construction, so getPortName() gives the device file before any open:
// COM3 becomes ttyS2, one lower. No port is opened, so the files need not exist.
TEST(SerialIO, StoresTheDeviceFileItOpens) {
    const std::pair<const char*, const char*> cases[] = {
        {"COM3", "/dev/ttyS2"}, {"ttyUSB9", "/dev/ttyUSB9"}, {"/dev/pts/1", "/dev/pts/1"}};
    for (const auto& [given, stored] : cases) {
        SerialIO port(given, 4800, 8, StopBits::OneStop, Parity::NoParity,
                      FlowControl::NoFlowControl);
        EXPECT_EQ(port.getPortName(), stored);
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(port.supportsPlainTransfer());
    }
}

}  // namespace

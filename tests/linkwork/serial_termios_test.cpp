/*
 * Checks the functions that turn serial options into termios bits, mostly on structs in memory, so
 * no device is needed. Each setter takes a termios by reference and returns a string that is empty
 * on success and holds the error text otherwise; the tests look at that string and at the bits
 * left behind. Unlisted enum values fall back to the plain setting without an error, while bad
 * sizes and unknown baud rates are refused.
 */
#include "linkwork/serial_termios.hpp"

#include <gtest/gtest.h>

namespace {

namespace st = linkwork::serial_termios;
using linkwork::FlowControl;
using linkwork::Parity;
using linkwork::StopBits;

// Zeroing first gives every field a known value, since cfmakeraw only changes some of them. The
// result has eight data bits (CS8) and no parity.
termios rawState() {
    termios state{};
    cfmakeraw(&state);
    return state;
}

TEST(SerialTermios, ParityBitsIncludingMarkAndSpace) {
    struct Case {
        Parity parity;
        tcflag_t cflagSet;
        bool checked;
    };
    // With CMSPAR the parity bit is constant, and PARODD then picks its value: set for mark, clear
    // for space. The cast values 1 and 77 must behave like NoParity and still return no error.
    const Case cases[] = {
        {Parity::NoParity, 0, false},
        {Parity::EvenParity, PARENB, true},
        {Parity::OddParity, PARENB | PARODD, true},
        {Parity::SpaceParity, PARENB | CMSPAR, true},
        {Parity::MarkParity, PARENB | CMSPAR | PARODD, true},
        {static_cast<Parity>(1), 0, false},
        {static_cast<Parity>(77), 0, false},
    };
    for (const auto& c : cases) {
        // Start from the opposite of every bit so leftovers of an earlier setting show up.
        termios state = rawState();
        state.c_cflag |= PARENB | PARODD | CMSPAR;
        ASSERT_EQ(st::setParity(state, c.parity), "") << static_cast<int>(c.parity);
        EXPECT_EQ(state.c_cflag & (PARENB | PARODD | CMSPAR), c.cflagSet)
            << static_cast<int>(c.parity);
        EXPECT_EQ((state.c_iflag & INPCK) != 0, c.checked) << static_cast<int>(c.parity);
    }
}

TEST(SerialTermios, StopBitsAndFlowControl) {
    termios state = rawState();
    EXPECT_EQ(st::setStopBits(state, StopBits::TwoStop), "");
    EXPECT_NE(state.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(st::setStopBits(state, StopBits::OneStop), "");
    EXPECT_EQ(state.c_cflag & CSTOPB, 0u);
    // The bit is set again so that the unlisted value 9 has to clear it; otherwise the check would
    // pass on the state left by OneStop.
    state.c_cflag |= CSTOPB;
    EXPECT_EQ(st::setStopBits(state, static_cast<StopBits>(9)), "");
    EXPECT_EQ(state.c_cflag & CSTOPB, 0u);

    const termios before = rawState();
    termios half = before;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with this
    // prefix". The refused setting must also leave c_cflag as it was.
    EXPECT_EQ(st::setStopBits(half, StopBits::OneAndHalfStop).rfind("set_option: ", 0), 0u);
    EXPECT_EQ(half.c_cflag, before.c_cflag);

    struct Case {
        FlowControl flow;
        bool rtscts;
        bool xonxoff;
    };
    const Case cases[] = {{FlowControl::NoFlowControl, false, false},
                          {FlowControl::HardwareControl, true, false},
                          {FlowControl::SoftwareControl, false, true},
                          {static_cast<FlowControl>(5), false, false}};
    for (const auto& c : cases) {
        termios flow = rawState();
        // Both kinds of flow control start switched on, so each case has to clear what it does not
        // want as well as set what it does.
        flow.c_cflag |= CRTSCTS;
        flow.c_iflag |= IXON | IXOFF;
        EXPECT_EQ(st::setFlowControl(flow, c.flow), "");
        EXPECT_EQ((flow.c_cflag & CRTSCTS) != 0, c.rtscts) << static_cast<int>(c.flow);
        EXPECT_EQ((flow.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonxoff)
            << static_cast<int>(c.flow);
    }
}

TEST(SerialTermios, CharacterSizeOnlyFiveToEight) {
    const std::pair<int, tcflag_t> good[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};
    for (const auto& [bits, size] : good) {
        termios state = rawState();
        EXPECT_EQ(st::setCharacterSize(state, bits), "");
        EXPECT_EQ(state.c_cflag & CSIZE, size) << bits;
    }
    // A refused size must not touch c_cflag: clearing CSIZE before the range check would turn the
    // initial CS8 into CS5.
    for (int bits : {-1, 0, 4, 9, 16}) {
        termios state = rawState();
        const tcflag_t before = state.c_cflag;
        EXPECT_EQ(st::setCharacterSize(state, bits), "invalid character_size value") << bits;
        EXPECT_EQ(state.c_cflag, before) << bits;
    }
}

TEST(SerialTermios, BaudRatesKnownToThePlatform) {
    const std::pair<int, speed_t> good[] = {
        {4800, B4800}, {9600, B9600}, {115200, B115200}, {921600, B921600}, {50, B50}};
    for (const auto& [rate, speed] : good) {
        termios state = rawState();
        EXPECT_EQ(st::setBaudRate(state, rate), "") << rate;
        EXPECT_EQ(cfgetospeed(&state), speed) << rate;
        EXPECT_EQ(cfgetispeed(&state), speed) << rate;
    }
    // 9601 lies next to a valid rate and must still be refused, so rates are not rounded to the
    // nearest known one.
    for (int rate : {0, -9600, 12345, 9601, 2147483647}) {
        termios state = rawState();
        EXPECT_EQ(st::setBaudRate(state, rate).rfind("set_option: ", 0), 0u) << rate;
    }
}

TEST(SerialTermios, ApplyToSomethingThatIsNoTtyFails) {
    // The callback returns an empty string, which means success, so the error text has to come
    // from applyToPort itself.
    EXPECT_EQ(st::applyToPort(-1, [](termios&) { return std::string(); }).rfind("set_option: ", 0),
              0u);
}

}  // namespace

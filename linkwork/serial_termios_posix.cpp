/*
 * Edits termios states in memory and carries the edits to a port. The setters touch nothing but
 * the state they are given; applyToPort is the one function here that talks to the descriptor,
 * running a setter between a read and a write of the port's state and then reading back the
 * outcome. Failures travel as text, and an empty string means success all the way up.
 */
#include <cerrno>
#include <cstring>

#include "linkwork/serial_termios.hpp"

namespace linkwork::serial_termios {

namespace {

struct SpeedEntry {
    std::int32_t rate;
    speed_t speed;
};

// Rates map to constants because a speed_t value need not equal the number of bits per second. A
// rate outside this table is refused by setBaudRate.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

std::string systemFailure(int error) { return std::string("set_option: ") + std::strerror(error); }

}  // namespace

speed_t speedOf(std::int32_t baudRate) {
    for (const auto& entry : kSpeeds) {
        if (entry.rate == baudRate) return entry.speed;
    }
    return B0;
}

std::string setBaudRate(termios& state, std::int32_t baudRate) {
    const speed_t speed = speedOf(baudRate);
    // B0 doubles as the "not found" mark and must not reach the port: as an output speed it means
    // hang up, which drops the modem control lines.
    if (speed == B0) return systemFailure(EINVAL);
    if (cfsetispeed(&state, speed) != 0 || cfsetospeed(&state, speed) != 0) {
        return systemFailure(errno);
    }
    return {};
}

std::string setParity(termios& state, Parity parity) {
    // Cleared first so that nothing of an earlier parity survives, for example PARODD when going
    // from odd to even. PARMRK goes as well, since it would insert extra marker bytes into the
    // input at a parity error.
    state.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    state.c_iflag &= ~(INPCK | PARMRK);
    switch (parity) {
        case Parity::EvenParity:
            state.c_cflag |= PARENB;
            break;
        case Parity::OddParity:
            state.c_cflag |= PARENB | PARODD;
            break;
        case Parity::SpaceParity:
            state.c_cflag |= PARENB | CMSPAR;
            break;
        case Parity::MarkParity:
            // With CMSPAR set, PARODD no longer means odd: it selects a constant 1 (mark), and its
            // absence a constant 0 (space).
            state.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case Parity::NoParity:
        default:
            state.c_iflag |= IGNPAR;
            return {};
    }
    // A byte with a parity error reaches the framing layer as a zero byte, where the
    // checksum refuses the frame; IGNPAR would drop it silently and shift the frame.
    state.c_iflag &= ~IGNPAR;
    state.c_iflag |= INPCK;
    return {};
}

std::string setStopBits(termios& state, StopBits stopBits) {
    switch (stopBits) {
        case StopBits::TwoStop:
            state.c_cflag |= CSTOPB;
            return {};
        case StopBits::OneAndHalfStop:
            // Returns before touching the state, so the previous stop bits stay in it.
            return systemFailure(EOPNOTSUPP);
        case StopBits::OneStop:
        default:
            state.c_cflag &= ~CSTOPB;
            return {};
    }
}

std::string setFlowControl(termios& state, FlowControl flowControl) {
    state.c_cflag &= ~CRTSCTS;
    state.c_iflag &= ~(IXON | IXOFF | IXANY);
    switch (flowControl) {
        case FlowControl::HardwareControl:
            state.c_cflag |= CRTSCTS;
            break;
        case FlowControl::SoftwareControl:
            // IXANY stays cleared, so output paused by a stop character resumes on the start
            // character and not on whatever byte arrives next.
            state.c_iflag |= IXON | IXOFF;
            break;
        case FlowControl::NoFlowControl:
        default:
            break;
    }
    return {};
}

std::string setCharacterSize(termios& state, std::int32_t dataBits) {
    tcflag_t size = 0;
    switch (dataBits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return "invalid character_size value";
    }
    // CSIZE is a field of several bits, not a flag. Without clearing it, going from 8 to 7 bits on
    // Linux would leave the CS8 pattern in place.
    state.c_cflag = (state.c_cflag & ~CSIZE) | size;
    return {};
}

std::string applyToPort(int fd, const std::function<std::string(termios&)>& change) {
    termios state{};
    if (tcgetattr(fd, &state) != 0) return systemFailure(errno);
    termios next = state;
    // The setter works on a copy, and its failure returns before anything is written, so the port
    // keeps its old settings.
    if (std::string failure = change(next); !failure.empty()) return failure;
    // TCSANOW applies the change at once, without waiting for pending output to be sent.
    if (tcsetattr(fd, TCSANOW, &next) != 0) return systemFailure(errno);
    // tcsetattr succeeds when any part of the change was taken, so look at what the port
    // actually holds now.
    termios actual{};
    if (tcgetattr(fd, &actual) != 0) return systemFailure(errno);
    // Compared with the state asked for, not the one first read. A setter that leaves the speed
    // alone passes this part because its copy carries the port's own speed.
    if (cfgetospeed(&actual) != cfgetospeed(&next) || cfgetispeed(&actual) != cfgetispeed(&next) ||
        (actual.c_cflag & CMSPAR) != (next.c_cflag & CMSPAR)) {
        return systemFailure(EINVAL);
    }
    return {};
}

}  // namespace linkwork::serial_termios

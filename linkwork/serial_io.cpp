#include "linkwork/serial_io.hpp"

#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "linkwork/logger.hpp"
#include "linkwork/serial_port_name.hpp"
#include "linkwork/serial_termios.hpp"

namespace linkwork {

namespace {

constexpr std::string_view kBaudRateOption = "baudrate";

std::string systemFailure(std::string_view step, int error) {
    return std::string(step) + ": " + std::strerror(error);
}

}  // namespace

SerialIO::SerialIO(const std::string& portName, std::int32_t baudRate, std::int32_t dataBits,
                   StopBits stopBits, Parity parity, FlowControl flowControl)
    : ASIOLayer(getLogger(objectLoggerName("SerialIO", this)), ioTraceMerged()),
      portName(normalizeSerialPortName(portName)),
      baudRate(baudRate),
      dataBits(dataBits),
      stopBits(stopBits),
      parity(parity),
      flowControl(flowControl) {}

SerialIO::~SerialIO() { close(); }

bool SerialIO::hasOption(const std::string& name) const { return name == kBaudRateOption; }

std::int32_t SerialIO::getOption(const std::string& name) const {
    return name == kBaudRateOption ? baudRate : 0;
}

void SerialIO::setOption(const std::string& name, std::int32_t value) {
    logger_->info("set option {} = {}", name, value);
    if (name != kBaudRateOption) {
        logger_->error("unknown option {}", name);
        return;
    }
    // Kept even when the port refuses it, so the next open uses the rate asked for.
    baudRate = value;
    if (!stream.is_open()) {
        logger_->error("{}", systemFailure("set_option", EBADF));
        return;
    }
    const std::string failure = serial_termios::applyToPort(
        stream.native_handle(),
        [this](termios& state) { return serial_termios::setBaudRate(state, baudRate); });
    if (!failure.empty()) logger_->error("{}", failure);
}

bool SerialIO::doOpen() {
    logger_->info("port: {}, baudrate: {}, stop bits: {}, parity {}, flow control: {}", portName,
                  baudRate, stopBitsName(stopBits), parityName(parity),
                  flowControlName(flowControl));
    std::string failure = openExclusive();
    if (failure.empty()) failure = applySettings();
    if (failure.empty()) return true;

    logger_->error("{}", failure);
    doClose();
    return false;
}

std::string SerialIO::openExclusive() {
    boost::system::error_code ec;
    stream.open(portName, ec);
    if (ec) return "open: " + ec.message();
    const int fd = stream.native_handle();
    // The terminal's exclusive mode does not stop root, so a lock on the device file keeps a
    // second user of this library off the port in every case.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return systemFailure("open", errno == EWOULDBLOCK ? EBUSY : errno);
    }
    if (::ioctl(fd, TIOCEXCL) != 0) return systemFailure("open", errno);
    holdsExclusiveMode = true;
    return {};
}

std::string SerialIO::applySettings() {
    namespace st = serial_termios;
    // One at a time and in this order, so the failure names the first setting refused.
    const std::function<std::string(termios&)> steps[] = {
        [this](termios& s) { return st::setBaudRate(s, baudRate); },
        [this](termios& s) { return st::setParity(s, parity); },
        [this](termios& s) { return st::setStopBits(s, stopBits); },
        [this](termios& s) { return st::setFlowControl(s, flowControl); },
        [this](termios& s) { return st::setCharacterSize(s, dataBits); },
    };
    for (const auto& step : steps) {
        if (std::string failure = st::applyToPort(stream.native_handle(), step); !failure.empty()) {
            return failure;
        }
    }
    return {};
}

void SerialIO::doClose() {
    boost::system::error_code ec;
    if (stream.is_open()) {
        // Exclusive mode belongs to the terminal, not to this descriptor: it would outlive the
        // close while anyone else still holds the port.
        if (holdsExclusiveMode) ::ioctl(stream.native_handle(), TIOCNXCL);
        stream.close(ec);
    }
    holdsExclusiveMode = false;
    if (ec) logger_->error("close: {}", ec.message());
}

}  // namespace linkwork

// How an instance reaches its device: Connect and Disconnect, and the connection properties
// kept in step with ConnectionURI in both directions.
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "classic/call_trace.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/decimal_text.hpp"
#include "commands/device_uri.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/serial_speed_codes.hpp"
#include "linkwork/serial_port_name.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra {
namespace {

// BaudRate in a connection URI: the device's speed codes 0 (2400 baud) to 6 (115200 baud).
constexpr std::int32_t kHighestBaudRate = 6;
constexpr std::int32_t kProtocolV2 = 1;
// What a serial URI without a speed means.
constexpr std::int32_t kDefaultBaudRate = 4800;
constexpr std::size_t kMaxBaudRateDigits = 9;

}  // namespace

std::int32_t baudRateIndex(std::int32_t rate) {
    const std::optional<std::uint8_t> code = serialSpeedCode(rate);
    return code && *code <= kHighestBaudRate ? *code : -1;
}

// ---- Connect and Disconnect ----

void classic_interface::Impl::replaceDevice(std::unique_ptr<KorvelFiscalPrinter> next) {
    // The old object goes first out of the member, so that nothing reaches it while it closes.
    std::unique_ptr<KorvelFiscalPrinter> old = std::move(device);
    device = std::move(next);
    old.reset();
}

void classic_interface::Impl::Connect() {
    replaceDevice(createDevice(ConnectionURI.get()));
    device->setPassword(static_cast<std::int32_t>(Password.get()));
    device->setSysAdminPassword(static_cast<std::int32_t>(SysAdminPassword.get()));
    device->setAutoReconnect(ReconnectPort.get());
    checkResult(device->getNative().connect());
    Connected.set(true);
    logDeviceMetrics();
}

void classic_interface::Impl::logDeviceMetrics() {
    GetDeviceMetrics();
    GetECRStatus();
    logger->info("model: {}", UModel.get());
    logger->info("desciption: {}", UDescription.get());
    const std::time_t firmwareDate = static_cast<std::time_t>(ECRSoftDate.get());
    logger->info("fw_date: {:%F %T}", fmt::gmtime(firmwareDate));
    if (AutoEoD.get()) {
        // The exchange reports its own troubles; a failed start does not fail the connection.
        try {
            device->startOfdExchange(static_cast<std::uint64_t>(std::int64_t{OFDPollPeriod.get()}));
        } catch (const std::exception& error) {
            logger->warn("automatic OFD exchange not started: {}", error.what());
        }
    }
    if (errorDescriptionEnabled && !device->getDeviceProperties().flagBit36()) {
        errorDescriptionEnabled = false;
    }
}

void classic_interface::Impl::Disconnect() {
    device->getNative().disconnect();
    replaceDevice(std::make_unique<KorvelFiscalPrinter>());
    ResultCode.set(0);
    Connected.set(false);
}

// ---- the URI built from the properties ----

// BaudRate may hold a value that is no index of the speed table, such as a device speed code
// from GetExchangeParam: the link then keeps the speed its URI names, so that a rebuild never
// fails and never changes the speed on a guess.
std::string classic_interface::Impl::uriBaudRate() const {
    const std::int32_t index = BaudRate.get();
    if (const auto rate = serialSpeedOfCode(index); rate && index <= kHighestBaudRate) {
        return std::to_string(*rate);
    }
    std::string named = getUriQueryValue(ConnectionURI.get(), "baudrate");
    const bool isNumber =
        !named.empty() && named.size() <= kMaxBaudRateDigits &&
        std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!isNumber) named = std::to_string(kDefaultBaudRate);
    logger->warn("BaudRate {} is no speed table index (0 to 6); the connection keeps {} baud",
                 index, named);
    return named;
}

void classic_interface::Impl::updateConnectionURI() {
    const auto type = ConnectionType.get();
    std::string scheme = "invalid";
    std::string devicePart = "invalid";
    if (type == vestra::ConnectionType::Local) {
        scheme = "serial";
        devicePart = ComPath.get();
    } else if (type == vestra::ConnectionType::Tcp) {
        scheme = "tcp";
        const std::string& host = UseIPAddress.get() ? IPAddress.current() : ComputerName.current();
        devicePart = fmt::format("{}:{}", host, TCPPort.current());
    }
    std::string text = fmt::format("{}://{}?timeout={}&protocol={}", scheme, devicePart,
                                   Timeout.get(), ProtocolType.get() == kProtocolV2 ? "v2" : "v1");
    if (type == vestra::ConnectionType::Local) {
        text += fmt::format("&baudrate={}", uriBaudRate());
    }
    if (logger->should_log(spdlog::level::debug)) {
        // The hosts are a client's texts: the line is cut as a traced value is.
        TraceLine shown;
        appendTraceValue<TraceForm::Stream>(shown, std::string_view(text));
        logger->debug("updated ConnectionURI:{}", std::string_view(shown.data(), shown.size()));
    }
    ConnectionURI.set(text);
}

// ---- the properties read from the URI ----

void classic_interface::Impl::updateConnectionURIRelatedProperties() {
    const std::string uri = ConnectionURI.get();
    const std::string scheme = getUriScheme(uri);
    if (scheme == "serial") ConnectionType.set(vestra::ConnectionType::Local);
    if (scheme == "tcp") ConnectionType.set(vestra::ConnectionType::Tcp);

    const std::string devicePart = getUriPath(uri);
    const std::string protocol = getUriQueryValue(uri, "protocol");
    const std::string timeout = getUriQueryValue(uri, "timeout");

    if (scheme == "serial") {
        std::string baud = getUriQueryValue(uri, "baudrate");
        if (baud.empty()) baud = std::to_string(kDefaultBaudRate);
        const std::int32_t index = baudRateIndex(parseDecimalInt32(baud));
        if (index >= 0) BaudRate.set(index);
        ComPath.set(devicePart);
    } else if (scheme == "tcp") {
        const auto [host, port] = getUriHostPort(uri);
        TCPPort.set(port);
        IPAddress.set(host);
        ComputerName.set(IPAddress.get());
    }
    ProtocolType.set(protocol == "v2" ? kProtocolV2 : 0);
    if (!timeout.empty()) Timeout.set(parseDecimalInt32(timeout));
}

// ---- the setters of the connection properties ----

void classic_interface::Impl::setConnectionType(vestra::ConnectionType value) {
    if (value != vestra::ConnectionType::Local && value != vestra::ConnectionType::Tcp) {
        logger->warn("ConnectionType out of range. only [Local, Tcp] are valid");
    }
    ConnectionType.set(value);
    updateConnectionURI();
}

void classic_interface::Impl::setComNumber(std::int32_t value) {
    ComNumber.assign(value);
    ComPath.assign(linkwork::comPortPrefix() + std::to_string(value));
    updateConnectionURI();
}

void classic_interface::Impl::setComputerName(const std::string& value) {
    ComputerName.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setIPAddress(const std::string& value) {
    IPAddress.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setUseIPAddress(bool value) {
    UseIPAddress.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setTCPPort(std::int32_t value) {
    TCPPort.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setBaudRate(std::int32_t value) {
    BaudRate.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setTimeout(std::int32_t value) {
    Timeout.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setProtocolType(std::int32_t value) {
    ProtocolType.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setPortNumber(std::int32_t value) {
    PortNumber.assign(value);
    updateConnectionURI();
}

void classic_interface::Impl::setConnectionURI(const std::string& value) {
    if (!isConnectUriValid(value)) return;
    ConnectionURI.set(value);
    updateConnectionURIRelatedProperties();
}

void classic_interface::Impl::setConnected(bool value) {
    if (Connected.get() == value) return;
    if (value) {
        Connect();
    } else {
        Disconnect();
    }
}

void classic_interface::Impl::setReconnectPort(bool value) {
    ReconnectPort.assign(value);
    device->setAutoReconnect(value);
}

}  // namespace vestra

/*
 * Finds devices by listening for their UDP announcements and by asking for a model on serial
 * ports. The network search spends one time budget on waiting, parses each datagram with a regular
 * expression and drops repeats. The serial scan goes through the configured ports and, on each,
 * through the speeds until a device answers without an error. Both log an exception raised by a
 * single datagram or try and carry on, so the result holds whatever was found. The settings are
 * fixed at construction, where a missing port source is replaced by the system's list.
 */
#include "device/device_discoverer.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>

#include "device/udp_broadcast_receiver.hpp"
#include "linkwork/io_layer.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/serial_port_list.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"

namespace vestra {

namespace {

// The static shared pointer keeps the logger alive after the call, so a plain reference can be
// handed out.
spdlog::logger& listenLog() {
    static const auto logger = linkwork::getLogger("vestra::DeviceDiscoverer::listenNetwork");
    return *logger;
}

spdlog::logger& serialLog() {
    static const auto logger = linkwork::getLogger("vestra::DeviceDiscoverer::searchComPorts");
    return *logger;
}

// Compiled once, at first use. parseAnnouncement reads the groups by number (1 serial number, 2
// address, 3 port), so a change to the groups must be made there too.
const std::regex& announcementPattern() {
    static const std::regex pattern(R"(KKT SN (\d+); IP ([0-9.]+); port (\d{1,5}))",
                                    std::regex::ECMAScript);
    return pattern;
}

const GetDeviceModelCommand& modelCommand() {
    static const GetDeviceModelCommand command;
    return command;
}

// Empty parts are dropped: "a,,b," gives "a" and "b", and an empty text gives no ports. Without a
// comma, substr takes all the rest and the loop ends.
std::vector<std::string> splitPortList(std::string_view text) {
    std::vector<std::string> ports;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text.substr(0, comma);
        if (!part.empty()) ports.emplace_back(part);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ports;
}

}  // namespace

DiscoverySettings DiscoverySettings::fromEnvironment() {
    DiscoverySettings settings;
    if (const char* text = std::getenv(kUdpPortVar)) {
        char* end = nullptr;
        // strtoul sets errno on overflow but does not reset it on success, so an old value would
        // look like a failure.
        errno = 0;
        const unsigned long port = std::strtoul(text, &end, 10);
        // The end pointer rules out an empty text and trailing characters such as "80x". The
        // first-digit test is needed because strtoul itself accepts leading spaces and signs, as
        // in " 80" or "+80".
        if (errno == 0 && end != text && *end == '\0' && port >= 1 && port <= 65535 &&
            text[0] >= '0' && text[0] <= '9') {
            settings.udpPort = static_cast<std::uint16_t>(port);
        } else {
            listenLog().error("{} is not a port number (1 to 65535): using {}", kUdpPortVar,
                              settings.udpPort);
        }
    }
    if (const char* text = std::getenv(kSerialPortsVar)) {
        // Split now and kept by value, so later changes of the environment have no effect. A
        // variable that is set but empty still gives a callable source, which the constructor does
        // not replace with the system's list.
        settings.serialPorts = [ports = splitPortList(text)] { return ports; };
    }
    return settings;
}

Announcement parseAnnouncement(std::string_view datagram) {
    Announcement result;
    // Matches directly on the view without copying the datagram. The strings taken from it below
    // are copies and outlive it.
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(datagram.begin(), datagram.end(), match, announcementPattern())) {
        return result;
    }
    // Stored before the range check so that a bad port can be logged as announced: "70000" matches
    // the pattern but gives badPort.
    result.portText = match[3].str();
    // At most five digits: no overflow.
    const unsigned long port = std::stoul(result.portText);
    if (port == 0 || port > 65535) {
        result.kind = Announcement::Kind::badPort;
        return result;
    }
    result.kind = Announcement::Kind::device;
    result.device.serialNumber = match[1].str();
    result.device.address = match[2].str();
    result.device.tcpPort = static_cast<std::uint16_t>(port);
    return result;
}

DeviceDiscoverer::DeviceDiscoverer() : DeviceDiscoverer(DiscoverySettings{}) {}

DeviceDiscoverer::DeviceDiscoverer(DiscoverySettings settings) : settings_(std::move(settings)) {
    // Tests whether a source was given, not whether it yields any ports.
    if (!settings_.serialPorts) {
        settings_.serialPorts = [] { return linkwork::listSerialPorts(); };
    }
}

std::vector<DiscoveredTcpDevice> DeviceDiscoverer::listenNetwork(std::int64_t listenMs,
                                                                 bool stopAtFirst) {
    UdpBroadcastRecevier receiver(settings_.address, settings_.udpPort);
    return listenNetwork(receiver, listenMs, stopAtFirst);
}

std::vector<DiscoveredTcpDevice> DeviceDiscoverer::listenNetwork(UdpBroadcastRecevier& receiver,
                                                                 std::int64_t listenMs,
                                                                 bool stopAtFirst) {
    auto& log = listenLog();
    // Also the answer when the receiver cannot be opened, so a caller cannot tell that from a
    // silent network.
    std::vector<DiscoveredTcpDevice> devices;
    // Bound before the clock starts, and for the whole search.
    if (receiver.open() != 0) return devices;
    log.info("listen for udp broadcast on: {}:{} for {} ms", receiver.getAddress(),
             receiver.getPort(), listenMs);
    // A steady clock, so setting the system time neither shortens nor stretches the search.
    const auto start = std::chrono::steady_clock::now();
    std::set<std::string> seen;
    while (true) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        // Tested before each wait, which keeps the time passed on above zero. With a limit of zero
        // or less the search ends without waiting.
        if (elapsed >= listenMs) break;
        // Waits just for what is left, so steady traffic cannot prolong the search: 300 ms into a
        // search of 1000 ms, 700 are passed.
        const int length = receiver.waitForMessage(listenMs - elapsed);
        if (length < 0) {
            // A signal broke off the wait; the loop works out the remaining time again. Any other
            // error ends the search with the devices found so far.
            if (receiver.getLastError() == EINTR) continue;
            if (receiver.getLastError() == EAGAIN || receiver.getLastError() == EWOULDBLOCK) {
                log.info("no more broadcast message received in {} ms", listenMs);
            }
            break;
        }
        log.info("received {} bytes via upd broadcast", length);
        // An empty datagram says nothing; the next one may.
        if (length == 0) continue;
        try {
            const auto bytes = receiver.getBuffer();
            const auto found = parseAnnouncement(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (found.kind == Announcement::Kind::none) {
                log.info("message does not contain valid KKT broadcast");
                continue;
            }
            if (found.kind == Announcement::Kind::badPort) {
                log.error("bad port: {}, skip device", found.portText);
                continue;
            }
            const auto& device = found.device;
            // Address, port and serial number together identify a device, so one that reappears at
            // another address is listed again.
            if (!seen.insert(device.address + found.portText + device.serialNumber).second) {
                log.info("duplicate device discovered on {}:{} skipping", device.address,
                         device.tcpPort);
                continue;
            }
            log.info("new device with SN {} can be found on {}:{}", device.serialNumber,
                     device.address, device.tcpPort);
            devices.push_back(device);
            if (stopAtFirst) break;
        } catch (const std::exception& e) {
            log.error("skipping a datagram: {}", e.what());
        }
    }
    return devices;
}

// Folds a refusal into the answer's error field, so a caller checks one place for both outcomes.
// Exceptions of other types pass through; in searchComPorts they end the current try.
GetDeviceModelCommandFields DeviceDiscoverer::getDeviceModel(PrinterProtocol& protocol,
                                                             const GetDeviceModelCommand& command) {
    try {
        return protocol.execute<GetDeviceModelCommandFields>(command);
    } catch (const BadCommandResultException& e) {
        GetDeviceModelCommandFields answer;
        answer.code = command.code;
        answer.error = e.code();
        return answer;
    }
}

std::vector<DiscoveredSerialDevice> DeviceDiscoverer::searchComPorts(int protocolKind,
                                                                     std::int64_t timeoutMs) {
    auto& log = serialLog();
    log.info("begin discover serial ports, timeout: {}", timeoutMs);
    std::vector<DiscoveredSerialDevice> devices;
    for (const std::string& port : settings_.serialPorts()) {
        for (const std::int32_t rate : kBaudRates) {
            try {
                log.info("trying port {} baudrate {}", port, rate);
                auto io = linkwork::IoLayer::createFromURI(
                    fmt::format("serial://{}?baudrate={}", port, rate));
                // Set while the transport is still held here, since the protocol takes it over
                // below.
                io->setTimeout(timeoutMs);
                // Owns the transport and is destroyed at the end of each try, also on `continue`
                // or an exception, before the next speed is tried on the same port.
                std::unique_ptr<PrinterProtocol> protocol;
                // Any value other than 1 selects V1. The result records 0 for it, so the stored
                // kind names the protocol really used.
                if (protocolKind == 1) {
                    protocol = std::make_unique<ProtocolV2>(std::move(io));
                } else {
                    protocol = std::make_unique<ProtocolV1>(std::move(io));
                }
                protocol->setTimeout(timeoutMs);
                if (!protocol->connect()) {
                    log.info("unable to connect");
                    continue;
                }
                log.info("connect succeed!");
                log.info("trying to get device model");
                const auto model = getDeviceModel(*protocol, modelCommand());
                // An answer with an error does not count as a find, and the next speed is tried.
                if (model.error != 0) continue;
                devices.push_back({port, rate, protocolKind == 1 ? 1 : 0});
                log.info("device {} can be found on port {} with baudrate {}",
                         cp1251ToUtf8(model.name), port, rate);
                // Leaves the speeds of this port and goes on with the next port.
                break;
            } catch (const std::exception& e) {
                log.error("port {} baudrate {}: {}", port, rate, e.what());
            }
        }
    }
    return devices;
}

}  // namespace vestra

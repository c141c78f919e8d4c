#pragma once

// Finding devices to connect to: announcements that network devices broadcast over UDP, and a
// scan of the serial ports asking each for its model at the usual speeds.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/status_commands.hpp"
#include "protocol/protocol_uri.hpp"

namespace vestra {

class PrinterProtocol;
class UdpBroadcastRecevier;

// Where discovery looks. The defaults are the devices' own: announcements on UDP port 16327 of
// every IPv4 interface, and every serial port of the machine.
struct DiscoverySettings {
    static constexpr std::uint16_t kDefaultUdpPort = 16327;
    static constexpr const char* kUdpPortVar = "VESTRA_DISCOVERY_UDP_PORT";
    static constexpr const char* kSerialPortsVar = "VESTRA_DISCOVERY_SERIAL_PORTS";

    std::string address = "0.0.0.0";
    std::uint16_t udpPort = kDefaultUdpPort;
    // The ports the serial scan tries, in order.
    std::function<std::vector<std::string>()> serialPorts;

    // The defaults, with VESTRA_DISCOVERY_UDP_PORT (1 to 65535) and VESTRA_DISCOVERY_SERIAL_PORTS
    // (device files separated by ','; empty: no serial port) applied when set. An unusable port
    // number is logged and the default stays.
    static DiscoverySettings fromEnvironment();
};

// What one datagram holds.
struct Announcement {
    enum class Kind { none, badPort, device };
    Kind kind = Kind::none;
    std::string portText;  // the port as announced (set for badPort and device)
    DiscoveredTcpDevice device;
};

// Searches a datagram for "KKT SN <digits>; IP <digits and dots>; port <1 to 5 digits>"
// anywhere in it. A port of 0 or above 65535 gives badPort.
Announcement parseAnnouncement(std::string_view datagram);

class DeviceDiscoverer {
  public:
    // Speeds the serial scan tries on each port, in this order.
    static constexpr std::array<std::int32_t, 6> kBaudRates{115200, 57600, 38400,
                                                            19200,  9600,  4800};

    DeviceDiscoverer();
    explicit DeviceDiscoverer(DiscoverySettings settings);

    // Devices announced within `listenMs`, in the order of their first announcement; the same
    // device announced again is listed once. Empty datagrams and datagrams without an
    // announcement are skipped; the search ends at the time limit, when nothing more arrives
    // in the time left, or (with `stopAtFirst`) after the first device.
    std::vector<DiscoveredTcpDevice> listenNetwork(std::int64_t listenMs, bool stopAtFirst);
    // The same on a receiver of the caller's.
    std::vector<DiscoveredTcpDevice> listenNetwork(UdpBroadcastRecevier& receiver,
                                                   std::int64_t listenMs, bool stopAtFirst);

    // Devices that answer the model request on the serial ports, at most one per port, in the
    // order of the ports; `protocolKind` 0 asks in protocol V1, 1 in protocol V2. Every try
    // opens the port and closes it again.
    std::vector<DiscoveredSerialDevice> searchComPorts(int protocolKind, std::int64_t timeoutMs);

    // The model request through `protocol`'s execute step; a bad-result exception while
    // reading the answer gives its code as the result.
    static GetDeviceModelCommandFields getDeviceModel(PrinterProtocol& protocol,
                                                      const GetDeviceModelCommand& command);

  private:
    DiscoverySettings settings_;
};

}  // namespace vestra

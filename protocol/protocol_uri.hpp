#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace boost::urls {
class url;
class url_view;
}  // namespace boost::urls
namespace linkwork {
class IoLayer;
}

namespace vestra {

class PrinterProtocol;
class ProtocolV1;

inline constexpr std::uint16_t kDefaultDevicePort = 7778;
inline constexpr std::int64_t kDefaultUriTimeoutMs = 15000;

// A device found on the network by discovery's announcement.
struct DiscoveredTcpDevice {
    std::string address;
    std::string serialNumber;
    std::uint16_t tcpPort = 0;
};

// A device found on a serial port by discovery.
struct DiscoveredSerialDevice {
    std::string portName;
    std::int32_t baudRate = 0;
    // 1 when the search that found it ran with protocol V2.
    std::int32_t protocolFlag = 0;
};

// A connection URI text parsed into a value that owns its own copy of the text, so it stays
// valid whatever becomes of the argument; empty when the text is not an absolute URI. Callers
// include <boost/url/url.hpp>.
std::optional<boost::urls::url> parseConnectUri(std::string_view text);

// The transport a connection URI names (a stub that never opens when it names none).
std::unique_ptr<linkwork::IoLayer> getIoLayerFromString(const std::string& uri);
// The framing protocol a connection URI names, over `io`, with the URI's timeouts applied.
// A URI that does not parse gives protocol V1 with its defaults.
std::unique_ptr<PrinterProtocol> getProtocolFromString(const std::string& uri,
                                                       std::unique_ptr<linkwork::IoLayer> io);

// Readers of a parsed URI. A bad value never fails: it is logged and the default is used.
void applyProtocolV1Settings(ProtocolV1& protocol, const boost::urls::url_view& uri);
std::int64_t getTimeout(const boost::urls::url_view& uri);
std::int64_t getACKTimeout(const boost::urls::url_view& uri, std::int64_t defaultMs);
std::int32_t getCheckStateType(const boost::urls::url_view& uri);
// The first value of `key`, percent-decoded with "+" as a blank; empty when absent.
std::string getQueryValue(const boost::urls::url_view& uri, const std::string& key);

// Readers of a URI text; each parses the text itself and answers empty when it does not parse.
std::string getUriScheme(const std::string& uri);
std::string getUriPath(const std::string& uri);
std::string getUriQueryValue(const std::string& uri, const std::string& key);
// Host and port; a text that does not parse gives `defaultHost` (the device's default network
// address, a setting of the layer above) and the default port.
std::pair<std::string, std::uint16_t> getUriHostPort(const std::string& uri,
                                                     const std::string& defaultHost);
bool isConnectUriValid(const std::string& uri);

std::string formatTcpUri(const DiscoveredTcpDevice& device);
std::string formatSerialUri(const DiscoveredSerialDevice& device);

}  // namespace vestra

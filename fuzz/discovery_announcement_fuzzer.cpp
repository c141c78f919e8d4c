// Discovery datagrams from the network: the announcement parser never reads outside the
// datagram, and a device it lists has a port from 1 to 65535 and texts found in the datagram.

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/device_discoverer.hpp"
#include "fuzz/fuzz_environment.hpp"

using vestra_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A datagram holds at most 1023 bytes.
    if (size > 1023) return 0;
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    const auto found = vestra::parseAnnouncement(datagram);
    if (found.kind == vestra::Announcement::Kind::device) {
        require(found.device.tcpPort != 0, "port 0 listed");
        require(datagram.find(found.device.address) != std::string::npos, "address not in text");
        require(datagram.find(found.device.serialNumber) != std::string::npos,
                "serial number not in text");
        require(!found.device.serialNumber.empty(), "empty serial number");
    }
    return 0;
}

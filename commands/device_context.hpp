#pragma once

#include <cstdint>

namespace vestra {

class ByteStream;

// What command serialisers read of the device's cached properties.
struct SerializerProperties {
    // The capability word of the wide model answer (0xF7).
    std::uint64_t flags = 0;
    // The largest command the device accepts, in bytes.
    std::uint16_t maxCmdLength = 0;
    // Width of one graphic line in bytes.
    std::uint8_t maxDrawLineWidth = 0;

    // Text fields of the line and item commands may fill the free frame.
    bool flagBit23() const { return ((flags >> 23) & 1) != 0; }
    // Clear: the commands 0xC3 and 0xC5 leave out their print-flags byte.
    bool flagBit37() const { return ((flags >> 37) & 1) != 0; }
};

// The device object as the command layer sees it. The device registers itself with its
// protocol, and serialisers reach it through ProtocolInfo::device. Filling the properties may
// run further commands on the same thread under the protocol's recursive mutex, and may throw
// BadCommandResultException, which ends the command being serialised with that code.
class DeviceContext {
public:
    virtual ~DeviceContext();

    virtual SerializerProperties getSerializerProperties() = 0;

    // Room left in the frame for a command's text: (maxCmdLength when above 255, else 254)
    // minus the bytes already in the stream, framing bytes included.
    virtual std::int64_t getFreeFrameSpace(const ByteStream& stream);
};

}  // namespace vestra

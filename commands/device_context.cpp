#include "commands/device_context.hpp"

#include "protocol/byte_stream.hpp"

namespace vestra {

DeviceContext::~DeviceContext() = default;

std::int64_t DeviceContext::getFreeFrameSpace(const ByteStream& stream) {
    const std::uint16_t maxLength = getSerializerProperties().maxCmdLength;
    const std::int64_t frame = maxLength > 255 ? maxLength : 254;
    return frame - static_cast<std::int64_t>(stream.endPosition());
}

}  // namespace vestra

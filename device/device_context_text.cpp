// DeviceContext::alignText lives here, beside the device properties it reads.
#include <fmt/format.h>

#include "commands/device_context.hpp"
#include "device/device_properties.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

std::string DeviceContext::alignText(const std::string& text, int alignment, std::uint8_t font) {
    const DeviceProperties& properties = getDeviceProperties();
    if (font < 1 || font > properties.getFontCount()) throw OutOfRangeException("unknown font");
    // Up to 65535 characters (print width in dots over one-dot characters): never narrowed.
    const std::size_t width = properties.getFonts()[font - 1].getCharsPerLine();
    if (text.size() > width) throw OutOfRangeException("please split string before align");
    switch (alignment) {
        case kAlignLeft:
            return fmt::format("{:<{}}", text, width);
        case kAlignCenter:
            return fmt::format("{:^{}}", text, width);
        case kAlignRight:
            return fmt::format("{:>{}}", text, width);
        default:
            return text;
    }
}

}  // namespace vestra

#pragma once

// wqf font files made in tests.

#include <cstdint>
#include <vector>

namespace vestra::test {

struct WqfGlyph {
    std::uint8_t code;
    std::uint8_t fill;  // every bitmap byte
};

// Header "WQF", version, count, width and height, then one record per glyph with a bitmap of
// ((width - 1) / 8 + 1) x height bytes.
inline std::vector<std::uint8_t> makeWqf(std::uint16_t width, std::uint16_t height,
                                         const std::vector<WqfGlyph>& glyphs,
                                         std::uint8_t version = 1) {
    std::vector<std::uint8_t> out{'W',
                                  'Q',
                                  'F',
                                  version,
                                  static_cast<std::uint8_t>(glyphs.size()),
                                  static_cast<std::uint8_t>(width),
                                  static_cast<std::uint8_t>(width >> 8),
                                  static_cast<std::uint8_t>(height),
                                  static_cast<std::uint8_t>(height >> 8)};
    const std::size_t bitmap = (width == 0 ? 0 : (width - 1u) / 8u + 1u) * height;
    for (const auto& g : glyphs) {
        out.push_back(g.code);
        out.insert(out.end(), bitmap, g.fill);
    }
    return out;
}

}  // namespace vestra::test

#pragma once

// Small BMP files made in tests: 24-bit colour or 1-bit with a black and white palette.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vestra::test {

using Rgb = std::array<std::uint8_t, 3>;
using PixelAt = std::function<Rgb(std::uint32_t x, std::uint32_t y)>;

inline void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct BmpOptions {
    std::uint16_t bitsPerPixel = 24;  // 24, or 1 (black and white palette)
    bool topDown = false;             // rows from the top: a negative height
    std::uint32_t compression = 0;
};

// The pixels are asked for from the top row down, whatever the order in the file.
inline std::vector<std::uint8_t> makeBmp(std::uint32_t width, std::uint32_t height,
                                         const PixelAt& pixel, BmpOptions options = {}) {
    const std::uint32_t bpp = options.bitsPerPixel;
    const std::uint32_t paletteBytes = bpp == 1 ? 8 : 0;
    const std::uint32_t rowBytes = (width * bpp + 31) / 32 * 4;
    const std::uint32_t offset = 54 + paletteBytes;
    std::vector<std::uint8_t> out(offset + static_cast<std::size_t>(rowBytes) * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    putLe(out, 2, out.size(), 4);
    putLe(out, 10, offset, 4);
    putLe(out, 14, 40, 4);
    putLe(out, 18, width, 4);
    const std::int32_t signedHeight =
        options.topDown ? -static_cast<std::int32_t>(height) : static_cast<std::int32_t>(height);
    putLe(out, 22, static_cast<std::uint32_t>(signedHeight), 4);
    putLe(out, 26, 1, 2);
    putLe(out, 28, bpp, 2);
    putLe(out, 30, options.compression, 4);
    if (bpp == 1) {
        // Palette: 0 black, 1 white (blue, green, red, reserved).
        for (int i = 0; i < 3; ++i) out[54 + 4 + i] = 0xFF;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint32_t fileRow = options.topDown ? y : height - 1 - y;
        const std::size_t row = offset + static_cast<std::size_t>(fileRow) * rowBytes;
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            if (bpp == 24) {
                out[row + 3 * x] = c[2];
                out[row + 3 * x + 1] = c[1];
                out[row + 3 * x + 2] = c[0];
            } else if (c[0] + c[1] + c[2] >= 3 * 128) {
                out[row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return out;
}

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

}  // namespace vestra::test

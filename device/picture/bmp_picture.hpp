#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vestra::picture {

// What a BMP file's header announces, checked against what the BMP reader can read.
struct BmpHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;  // rows stored from the top (a negative height in the file)
};

// A picture as black and white dots: `black[y * width + x]` is 1 for a black dot.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> black;
};

// One graphics load command's worth of lines: `rowCount` lines of bytesPerLine bytes, with
// the leftmost dot of each byte in its least significant bit, as the device takes them.
struct LineGroup {
    std::uint16_t rowCount = 0;
    std::vector<std::uint8_t> bytes;
};

// Picture rows go to the device three at a time.
inline constexpr std::uint32_t kRowsPerGroup = 3;

// Reads the header of an open BMP file of `fileSize` bytes and leaves the file at its start.
// BadCommandResultException 9 with the "Invalid bmp file" message for anything the BMP reader
// cannot read: not a BMP, compressed pixel data, an unknown colour depth or header, a palette
// out of range, pixel data larger than the file.
BmpHeader readBmpHeader(std::FILE* file, std::uint64_t fileSize, const std::string& name);

// Reads the pixels with CImg's BMP reader only (its generic loader may start external
// converter programs). The caller has checked the header's size against its limits first, so
// nothing larger than those limits and the file itself is ever allocated.
Picture readBmpPixels(std::FILE* file, const BmpHeader& header, const std::string& name);

// The picture's rows as graphics lines `lineWidth` dots wide, `kRowsPerGroup` rows per group.
// Alignment: 0 left, 2 right, anything else centred. The picture must fit the line.
std::vector<LineGroup> toLineGroups(const Picture& picture, std::uint32_t lineWidth,
                                    std::uint8_t alignment);

// Message 11 of the catalogue in the current language, filled with `detail`.
std::string invalidBmpText(const std::string& detail);

// BadCommandResultException 9 with that message for a picture file that cannot be read at all.
[[noreturn]] void refuseUnreadable(const std::string& name);

}  // namespace vestra::picture

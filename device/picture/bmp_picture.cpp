/*
 * Turns an uncompressed BMP file into rows of dots for a printer, in three steps. The header is
 * first checked against the file size, so that a damaged file is refused before CImg allocates and
 * decodes it. The pixels are then decoded, compared with the checked size and reduced to black or
 * white. Last, the dots are aligned on the print line and packed into groups of rows. Refusals
 * share one exception type and result code, with the picture's name in the text.
 */
#include "device/picture/bmp_picture.hpp"

// Has to stand before the include: it builds CImg without its window support, which would need the
// platform's display libraries.
#define cimg_display 0
#include <CImg.h>

#include <array>
#include <cstdlib>

#include "messages/format_message.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra::picture {

namespace {

constexpr std::int32_t kInvalidBmpMessage = 11;
constexpr std::size_t kFileHeaderSize = 54;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBitFields = 3;

[[noreturn]] void refuse(const std::string& detail) {
    throw BadCommandResultException(result::kIncorrectParameterValue, invalidBmpText(detail));
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as a signed
// int would run into the sign bit. Bytes 36 00 00 00 give 54.
std::uint32_t le32(const std::array<unsigned char, kFileHeaderSize>& h, std::size_t at) {
    return static_cast<std::uint32_t>(h[at]) | static_cast<std::uint32_t>(h[at + 1]) << 8 |
           static_cast<std::uint32_t>(h[at + 2]) << 16 |
           static_cast<std::uint32_t>(h[at + 3]) << 24;
}

// CImg's reader writes its warnings to standard error unless told to be quiet; its failures
// still come as exceptions.
void quietReader() {
    // The static initialiser makes the setting run once, on the first call, even with several
    // threads.
    static const bool quiet = [] {
        cimg_library::cimg::exception_mode(0);
        return true;
    }();
    (void)quiet;
}

}  // namespace

std::string invalidBmpText(const std::string& detail) {
    return formatMessage(kInvalidBmpMessage, getLanguage(), detail);
}

void refuseUnreadable(const std::string& name) { refuse(name + ": cannot be read"); }

BmpHeader readBmpHeader(std::FILE* file, std::uint64_t fileSize, const std::string& name) {
    std::array<unsigned char, kFileHeaderSize> h{};
    if (fileSize < kFileHeaderSize || std::fread(h.data(), 1, h.size(), file) != h.size() ||
        h[0] != 'B' || h[1] != 'M') {
        refuse(name);
    }
    // The decoder reads the same stream from its beginning, so the 54 bytes consumed here are
    // given back.
    std::rewind(file);
    const std::uint32_t offset = le32(h, 0x0A);
    const std::uint32_t headerSize = le32(h, 0x0E);
    const auto width = static_cast<std::int32_t>(le32(h, 0x12));
    const auto height = static_cast<std::int32_t>(le32(h, 0x16));
    const std::uint32_t bpp = h[0x1C] | h[0x1D] << 8;
    const std::uint32_t compression = le32(h, 0x1E);
    std::uint32_t colours = le32(h, 0x2E);

    // The reader knows the 40-byte header and its longer successors only.
    if (headerSize < kInfoHeaderSize || headerSize > fileSize)
        refuse(name + ": unsupported header");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        refuse(name + ": unsupported colour depth");
    }
    // Run-length pixel data would send the reader to an external converter.
    if (compression != 0 && !(compression == kBitFields && bpp >= 16)) {
        refuse(name + ": compressed pixel data");
    }
    // A palette count of 0 means the full size for the depth: 2, 16 or 256 entries. A 4-bit
    // picture may declare 16 to 256, an 8-bit one exactly 256. Deeper pictures have their count
    // set to 0, so it adds nothing to the size check below.
    if (bpp < 16) {
        const std::uint32_t needed = 1u << bpp;
        if (colours == 0) colours = needed;
        // The reader reads a shorter palette as all black.
        if (colours < needed || colours > 256) refuse(name + ": unsupported palette");
    } else {
        colours = 0;
    }
    // A negative height is legal in BMP and marks rows stored from the top down; a negative width
    // is not.
    if (width <= 0 || height == 0) refuse(name);

    BmpHeader result;
    result.width = static_cast<std::uint32_t>(width);
    result.topDown = height < 0;
    // Widened before the sign is removed, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    result.height = static_cast<std::uint32_t>(std::llabs(static_cast<long long>(height)));
    // Rows are padded to 4 bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes. The 64-bit
    // product with the height cannot overflow even at the largest width, height and depth.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(result.width) * bpp + 31) / 32 * 4;
    const std::uint64_t pixelBytes = rowBytes * result.height;
    const std::uint64_t paletteEnd = 14ull + headerSize + 4ull * colours;
    // The offset is compared before it is subtracted, so the unsigned difference cannot wrap.
    if (paletteEnd > fileSize || offset > fileSize || pixelBytes > fileSize - offset) {
        refuse(name + ": pixel data larger than the file");
    }
    return result;
}

Picture readBmpPixels(std::FILE* file, const BmpHeader& header, const std::string& name) {
    quietReader();
    cimg_library::CImg<unsigned char> image;
    try {
        image.load_bmp(file);
    } catch (const cimg_library::CImgException&) {
        refuse(name);
    }
    if (image.is_empty()) refuse(name);
    // The decoded size must agree with the checked header, because the loops below index the image
    // by the header's width and height.
    if (image.width() != static_cast<int>(header.width) ||
        image.height() != static_cast<int>(header.height)) {
        refuse(name);
    }

    Picture picture;
    picture.width = header.width;
    picture.height = header.height;
    picture.black.resize(static_cast<std::size_t>(picture.width) * picture.height);
    const bool colour = image.spectrum() >= 3;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(y);
            // Grey pictures have one plane, which stands for all three.
            const unsigned sum =
                colour ? image(px, py, 0, 0) + image(px, py, 0, 1) + image(px, py, 0, 2)
                       : 3u * image(px, py, 0, 0);
            // The mean of the planes is rounded down and compared with 128: pure red gives 255 / 3
            // = 85 and prints black, while a sum of 384 gives 128 and stays white.
            picture.black[static_cast<std::size_t>(y) * picture.width + x] = sum / 3 < 128;
        }
    }
    return picture;
}

// The picture must be no wider than lineWidth, since the offsets are unsigned differences.
// Alignment 0 is left, 2 is right and other values centre: 100 dots on a 576-dot line start at 0,
// 476 or 238.
std::vector<LineGroup> toLineGroups(const Picture& picture, std::uint32_t lineWidth,
                                    std::uint8_t alignment) {
    const std::uint32_t bytesPerLine = lineWidth / 8;
    std::uint32_t offset = 0;
    if (alignment == 2) {
        offset = lineWidth - picture.width;
    } else if (alignment != 0) {
        offset = (lineWidth - picture.width) / 2;
    }
    std::vector<LineGroup> groups;
    for (std::uint32_t top = 0; top < picture.height; top += kRowsPerGroup) {
        LineGroup group;
        // The last group holds just the rows that remain, so its byte block is shorter too.
        group.rowCount = static_cast<std::uint16_t>(std::min(kRowsPerGroup, picture.height - top));
        group.bytes.assign(static_cast<std::size_t>(group.rowCount) * bytesPerLine, 0);
        for (std::uint32_t row = 0; row < group.rowCount; ++row) {
            const std::uint8_t* dots =
                &picture.black[static_cast<std::size_t>(top + row) * picture.width];
            std::uint8_t* line = &group.bytes[static_cast<std::size_t>(row) * bytesPerLine];
            for (std::uint32_t x = 0; x < picture.width; ++x) {
                const std::uint32_t dot = offset + x;
                // The device takes the leftmost dot of a byte in its least significant bit.
                if (dots[x] != 0) line[dot / 8] |= static_cast<std::uint8_t>(1u << (dot % 8));
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace vestra::picture

// BMP files from anywhere to graphics lines: the header check, CImg's BMP reader and the line
// conversion never read or allocate beyond the file and the device's buffer, and every accepted
// picture becomes whole lines of the buffer's width.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "device/picture/bmp_picture.hpp"
#include "fuzz/fuzz_environment.hpp"
#include "protocol/exceptions.hpp"

using vestra_fuzz::require;

namespace {

// The widest line of the "512" buffer and its usual line count.
constexpr std::uint32_t kLineWidth = 255 * 8;
constexpr std::uint32_t kLineCount = 1200;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> copy(data, data + size);
    std::unique_ptr<std::FILE, FileCloser> file(::fmemopen(copy.data(), copy.size(), "rb"));
    if (!file) return 0;
    try {
        const auto header = vestra::picture::readBmpHeader(file.get(), size, "fuzz.bmp");
        if (header.width > kLineWidth || header.height > kLineCount) return 0;
        const auto picture = vestra::picture::readBmpPixels(file.get(), header, "fuzz.bmp");
        require(picture.black.size() == std::size_t{picture.width} * picture.height,
                "picture size differs from its header");
        const auto groups = vestra::picture::toLineGroups(picture, kLineWidth,
                                                          static_cast<std::uint8_t>(data[0] % 4));
        std::size_t rows = 0;
        for (const auto& g : groups) {
            require(g.rowCount >= 1 && g.rowCount <= 3, "a group of 1 to 3 rows");
            require(g.bytes.size() == g.rowCount * std::size_t{kLineWidth / 8}, "whole lines");
            rows += g.rowCount;
        }
        require(rows == picture.height, "every row sent once");
    } catch (const vestra::Exception& e) {
        require(e.code() == 9, "a refused picture carries code 9");
    }
    return 0;
}

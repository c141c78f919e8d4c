#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/service_commands.hpp"

namespace spdlog {
class logger;
}

namespace vestra {

// A wqf bitmap font held in memory: a 9-byte header ("WQF", version, glyph count, glyph width
// and height, little-endian) and one record per glyph (its character code, then its bitmap).
//
// The parser never throws for a bad file and never reads outside it. A file is usable only
// when its header is good and its size is exactly what the header announces: otherwise it has
// no glyph commands and no sorted copy, so nothing of a damaged font reaches the device.
class WQFParser {
  public:
    static constexpr std::size_t kHeaderSize = 9;

    struct Header {
        bool valid = false;
        std::uint8_t version = 0;
        std::uint8_t glyphCount = 0;
        std::uint16_t glyphWidth = 0;
        std::uint16_t glyphHeight = 0;
    };

    explicit WQFParser(std::vector<std::uint8_t> data);

    static Header readHeader(const std::vector<std::uint8_t>& data);
    // Bytes of one bitmap row: (width - 1) / 8 + 1, 0 for width 0.
    static std::size_t rowBytes(std::uint16_t width);

    const Header& header() const { return header_; }
    // A good header and exactly the announced size.
    bool isValid() const { return valid_; }
    std::size_t glyphBytes() const;
    std::size_t expectedSize() const;

    // One FE 03 command per glyph record, in file order; built on the first call. Empty for a
    // file that is not valid.
    const std::vector<std::unique_ptr<PutCustomFontGlyphCommand>>& getGlyphCommands();
    // The file with its glyph records stable-sorted by character code; empty for a file that is
    // not valid.
    std::vector<std::uint8_t> getSortedData() const;

    static std::shared_ptr<spdlog::logger> getLogger();

  private:
    std::vector<std::uint8_t> data_;
    Header header_;
    bool valid_ = false;
    std::vector<std::unique_ptr<PutCustomFontGlyphCommand>> commands_;
    bool commandsBuilt_ = false;
};

}  // namespace vestra

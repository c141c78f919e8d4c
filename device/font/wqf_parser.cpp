/*
 * Checks a wqf font once, in the constructor, and then serves its glyph records as device commands
 * or as a sorted copy of the file. The checks establish that the records fill the data exactly,
 * and both later methods walk it by that fact without further bounds checks. An unusable font does
 * not throw: the object stays alive with valid_ false, and the reason goes to the log.
 */
#include "device/font/wqf_parser.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <utility>

#include "linkwork/logger.hpp"

namespace vestra {

namespace {

constexpr std::size_t kMaxRowBytes = 0xFF;
constexpr std::size_t kMaxGlyphBytes = 0xFFFF;

std::uint16_t le16(const std::vector<std::uint8_t>& data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

}  // namespace

std::shared_ptr<spdlog::logger> WQFParser::getLogger() {
    static const auto logger = linkwork::getLogger("WQFParser");
    return logger;
}

WQFParser::Header WQFParser::readHeader(const std::vector<std::uint8_t>& data) {
    Header h;
    // The size test comes first so that the indexing after it stays in range. A rejected header
    // keeps its zero defaults.
    if (data.size() < kHeaderSize || data[0] != 'W' || data[1] != 'Q' || data[2] != 'F') return h;
    h.valid = true;
    h.version = data[3];
    h.glyphCount = data[4];
    h.glyphWidth = le16(data, 5);
    h.glyphHeight = le16(data, 7);
    return h;
}

std::size_t WQFParser::rowBytes(std::uint16_t width) {
    // Width 0 needs its own case because 0 - 1u would wrap to a huge number. Widths 1 to 8 take
    // one byte, 9 takes two.
    return width == 0 ? 0 : (width - 1u) / 8u + 1u;
}

std::size_t WQFParser::glyphBytes() const {
    return rowBytes(header_.glyphWidth) * header_.glyphHeight;
}

std::size_t WQFParser::expectedSize() const {
    // The extra 1 is the character code before each bitmap. 96 glyphs of 12x24 dots take 2 * 24 =
    // 48 bytes each, so (48 + 1) * 96 + 9 = 4713.
    return (glyphBytes() + 1) * header_.glyphCount + kHeaderSize;
}

// The header is read from data_, not from the moved-from parameter, so data_ must stay declared
// before header_.
WQFParser::WQFParser(std::vector<std::uint8_t> data)
    : data_(std::move(data)), header_(readHeader(data_)) {
    const auto logger = getLogger();
    if (!header_.valid) {
        logger->error("invalid wqf header");
        return;
    }
    // Row and glyph sizes are 8 and 16 bits wide in the format: a larger glyph is no wqf glyph.
    if (rowBytes(header_.glyphWidth) > kMaxRowBytes || glyphBytes() > kMaxGlyphBytes) {
        logger->error("WQF glyph of {}x{} dots is too large", header_.glyphWidth,
                      header_.glyphHeight);
        return;
    }
    if (expectedSize() != data_.size()) {
        logger->error("WQF data does not met expected size, current: {}, expected {}", data_.size(),
                      expectedSize());
        return;
    }
    valid_ = true;
    logger->info(
        "WQF font looks valid!\n    version: {}\n    glyphs number: {}\n    glyph width: {}\n"
        "    glyph height: {}\n    glyph bytes: {}\n    total font bytes: {}\n",
        header_.version, header_.glyphCount, header_.glyphWidth, header_.glyphHeight, glyphBytes(),
        expectedSize());
}

const std::vector<std::unique_ptr<PutCustomFontGlyphCommand>>& WQFParser::getGlyphCommands() {
    if (commandsBuilt_) return commands_;
    commandsBuilt_ = true;
    if (!valid_) return commands_;
    const std::size_t step = glyphBytes() + 1;
    // `at` stands on a record's character code and the bitmap starts one byte later. With 48-byte
    // bitmaps the records lie at 9, 58 and 107.
    for (std::size_t i = 0, at = kHeaderSize; i < header_.glyphCount; ++i, at += step) {
        const auto bitmap = data_.begin() + static_cast<std::ptrdiff_t>(at + 1);
        commands_.push_back(std::make_unique<PutCustomFontGlyphCommand>(
            data_[at], header_.glyphWidth, header_.glyphHeight,
            std::vector<std::uint8_t>(bitmap, bitmap + static_cast<std::ptrdiff_t>(step - 1))));
    }
    return commands_;
}

std::vector<std::uint8_t> WQFParser::getSortedData() const {
    if (!valid_) {
        getLogger()->error("invalid wqf font");
        return {};
    }
    const std::size_t step = glyphBytes() + 1;
    std::vector<std::size_t> records;
    // Sorts offsets rather than whole records. The step is at least 1 even for a glyph without
    // dots, so this loop ends.
    for (std::size_t at = kHeaderSize; at < data_.size(); at += step) records.push_back(at);
    // Records sharing a character code keep their file order, which a plain sort would not
    // promise.
    std::stable_sort(records.begin(), records.end(),
                     [this](std::size_t a, std::size_t b) { return data_[a] < data_[b]; });
    std::vector<std::uint8_t> sorted(data_.begin(), data_.begin() + kHeaderSize);
    sorted.reserve(data_.size());
    for (const std::size_t at : records) {
        const auto record = data_.begin() + static_cast<std::ptrdiff_t>(at);
        sorted.insert(sorted.end(), record, record + static_cast<std::ptrdiff_t>(step));
    }
    return sorted;
}

}  // namespace vestra

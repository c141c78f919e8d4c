// wqf font files from anywhere: the parser never reads outside the file, and what it accepts is
// self-consistent (one well-formed glyph command per announced glyph, a sorted copy of the same
// size holding the same records).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/font/wqf_parser.hpp"
#include "fuzz/fuzz_environment.hpp"

using vestra::WQFParser;
using vestra_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WQFParser parser(std::vector<std::uint8_t>(data, data + size));
    const auto& commands = parser.getGlyphCommands();
    const auto sorted = parser.getSortedData();
    if (!parser.isValid()) {
        require(commands.empty() && sorted.empty(), "a damaged font gave something to send");
        return 0;
    }
    require(commands.size() == parser.header().glyphCount, "one command per glyph");
    for (const auto& c : commands) require(c->validate(nullptr), "glyph command not well formed");
    require(sorted.size() == size, "sorted copy differs in size");
    const std::size_t step = parser.glyphBytes() + 1;
    for (std::size_t at = WQFParser::kHeaderSize + step; at < sorted.size(); at += step) {
        require(sorted[at - step] <= sorted[at], "sorted copy out of order");
    }
    return 0;
}

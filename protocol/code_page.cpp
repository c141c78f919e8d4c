/*
 * Converts texts between cp1251, cp866 and UTF-8 by table lookup, with cp1251 in the middle: cp866
 * reaches UTF-8, and UTF-8 reaches cp866, through it. The tables for the reverse directions are
 * derived from the forward ones, so a changed pair takes effect both ways. The cp866 tables are
 * computed during compilation, while the map from UTF-8 is built on first use. Conversions between
 * the two code pages keep the length of the text; those from or to UTF-8 may change it.
 */
#include "protocol/code_page.hpp"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace vestra {

namespace {

// UTF-8 form of each cp1251 byte 0x80 + i, packed first byte most significant; 0 where the code
// page has no character.
constexpr std::array<std::uint32_t, 128> kCp1251HighToUtf8 = {
    0x00D082, 0x00D083, 0xE2809A, 0x00D193, 0xE2809E, 0xE280A6, 0xE280A0, 0xE280A1,  // 0x80
    0xE282AC, 0xE280B0, 0x00D089, 0xE280B9, 0x00D08A, 0x00D08C, 0x00D08B, 0x00D08F,  // 0x88
    0x00D192, 0xE28098, 0xE28099, 0xE2809C, 0xE2809D, 0xE280A2, 0xE28093, 0xE28094,  // 0x90
    0x000000, 0xE284A2, 0x00D199, 0xE280BA, 0x00D19A, 0x00D19C, 0x00D19B, 0x00D19F,  // 0x98
    0x00C2A0, 0x00D08E, 0x00D19E, 0x00D088, 0x00C2A4, 0x00D290, 0x00C2A6, 0x00C2A7,  // 0xA0
    0x00D081, 0x00C2A9, 0x00D084, 0x00C2AB, 0x00C2AC, 0x00C2AD, 0x00C2AE, 0x00D087,  // 0xA8
    0x00C2B0, 0x00C2B1, 0x00D086, 0x00D196, 0x00D291, 0x00C2B5, 0x00C2B6, 0x00C2B7,  // 0xB0
    0x00D191, 0xE28496, 0x00D194, 0x00C2BB, 0x00D198, 0x00D085, 0x00D195, 0x00D197,  // 0xB8
    0x00D090, 0x00D091, 0x00D092, 0x00D093, 0x00D094, 0x00D095, 0x00D096, 0x00D097,  // 0xC0
    0x00D098, 0x00D099, 0x00D09A, 0x00D09B, 0x00D09C, 0x00D09D, 0x00D09E, 0x00D09F,  // 0xC8
    0x00D0A0, 0x00D0A1, 0x00D0A2, 0x00D0A3, 0x00D0A4, 0x00D0A5, 0x00D0A6, 0x00D0A7,  // 0xD0
    0x00D0A8, 0x00D0A9, 0x00D0AA, 0x00D0AB, 0x00D0AC, 0x00D0AD, 0x00D0AE, 0x00D0AF,  // 0xD8
    0x00D0B0, 0x00D0B1, 0x00D0B2, 0x00D0B3, 0x00D0B4, 0x00D0B5, 0x00D0B6, 0x00D0B7,  // 0xE0
    0x00D0B8, 0x00D0B9, 0x00D0BA, 0x00D0BB, 0x00D0BC, 0x00D0BD, 0x00D0BE, 0x00D0BF,  // 0xE8
    0x00D180, 0x00D181, 0x00D182, 0x00D183, 0x00D184, 0x00D185, 0x00D186, 0x00D187,  // 0xF0
    0x00D188, 0x00D189, 0x00D18A, 0x00D18B, 0x00D18C, 0x00D18D, 0x00D18E, 0x00D18F,  // 0xF8
};

// Signs and letters outside the two contiguous Cyrillic ranges, as {cp1251, cp866}.
constexpr std::array<std::array<std::uint8_t, 2>, 12> kCp1251Cp866Singles = {{
    {0xA8, 0xF0},
    {0xB8, 0xF1},
    {0xAA, 0xF2},
    {0xBA, 0xF3},
    {0xAF, 0xF4},
    {0xBF, 0xF5},
    {0xA1, 0xF6},
    {0xA2, 0xF7},
    {0xB0, 0xF8},
    {0x95, 0xF9},
    {0xB7, 0xFA},
    {0xB9, 0xFC},
}};

using HighTable = std::array<std::uint8_t, 128>;

// Indexed by the byte minus 0x80. It starts as all blanks, so a byte given no counterpart below
// turns into a blank.
constexpr HighTable makeCp1251ToCp866() {
    HighTable table{};
    for (auto& entry : table) {
        entry = ' ';
    }
    // 48 letters in one run: 0xC0 becomes 0x80 and 0xEF becomes 0xAF.
    for (unsigned b = 0xC0; b <= 0xEF; ++b) {
        table[b - 0x80] = static_cast<std::uint8_t>(b - 0x40);
    }
    // The last 16 letters need another offset, since cp866 has line-drawing signs at 0xB0 to 0xDF:
    // 0xF0 becomes 0xE0 and 0xFF becomes 0xEF.
    for (unsigned b = 0xF0; b <= 0xFF; ++b) {
        table[b - 0x80] = static_cast<std::uint8_t>(b - 0x10);
    }
    for (const auto& [cp1251, cp866] : kCp1251Cp866Singles) {
        table[cp1251 - 0x80] = cp866;
    }
    return table;
}

constexpr HighTable makeCp866ToCp1251() {
    HighTable table{};
    for (auto& entry : table) {
        entry = ' ';
    }
    const HighTable forward = makeCp1251ToCp866();
    for (unsigned i = 0; i < forward.size(); ++i) {
        // A blank marks a byte without a counterpart and must be skipped, because 0x20 - 0x80
        // would index outside the table. The other targets are distinct, so no entry overwrites
        // another: 0xF0 maps to 0xE0, hence entry 0x60 becomes 0xF0.
        if (forward[i] != ' ') {
            table[forward[i] - 0x80] = static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return table;
}

constexpr HighTable kCp1251ToCp866 = makeCp1251ToCp866();
constexpr HighTable kCp866ToCp1251 = makeCp866ToCp1251();

std::string convertHigh(std::string_view text, const HighTable& table) {
    std::string out(text);
    for (char& c : out) {
        // char may be signed, and then a high byte would be negative, fail the comparison below
        // and stay unconverted.
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 0x80) {
            c = static_cast<char>(table[b - 0x80]);
        }
    }
    return out;
}

// Handles two-byte and three-byte forms only: 0x00D090 gives D0 90, and 0xE284A2 gives E2 84 A2.
void appendPacked(std::string& out, std::uint32_t packed) {
    if (packed > 0xFFFF) {
        out.push_back(static_cast<char>(packed >> 16));
    }
    out.push_back(static_cast<char>(packed >> 8));
    out.push_back(static_cast<char>(packed));
}

using ReverseMap = std::unordered_map<std::uint32_t, std::uint8_t>;

ReverseMap buildUtf8ToCp1251Map() {
    ReverseMap map;
    for (unsigned i = 0; i < kCp1251HighToUtf8.size(); ++i) {
        // Leaves out the byte without a character, so 0 does not become a key.
        if (kCp1251HighToUtf8[i] != 0) {
            map.emplace(kCp1251HighToUtf8[i], static_cast<std::uint8_t>(0x80 + i));
        }
    }
    return map;
}

const ReverseMap& utf8ToCp1251Map() {
    // A local static is initialised once, on the first call, even when several threads arrive
    // together.
    static const ReverseMap map = buildUtf8ToCp1251Map();
    return map;
}

}  // namespace

std::string cp1251ToCp866(std::string_view text) { return convertHigh(text, kCp1251ToCp866); }

std::string cp866ToCp1251(std::string_view text) { return convertHigh(text, kCp866ToCp1251); }

std::string cp1251ToUtf8(std::string_view text) {
    std::string out;
    // Enough for Cyrillic letters at two bytes each; signs of three bytes can still make the
    // string grow.
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else if (const std::uint32_t packed = kCp1251HighToUtf8[b - 0x80]; packed != 0) {
            appendPacked(out, packed);
        } else {
            // 0x98 has no character; a blank keeps the rest of the text readable.
            out.push_back(' ');
        }
    }
    return out;
}

// A cp866 byte that cp1251 lacks, such as the line-drawing 0xB0, is already a blank after the
// first step.
std::string cp866ToUtf8(std::string_view text) { return cp1251ToUtf8(cp866ToCp1251(text)); }

// Gathers each multi-byte character into packed, in the layout of the table, while pending counts
// the bytes still due. For D0 90, packed goes from 0xD0 to 0xD090, and the map gives 0xC0.
std::optional<std::string> utf8ToCp1251(std::string_view text, char replacement) {
    const ReverseMap& map = utf8ToCp1251Map();
    std::string out;
    out.reserve(text.size());
    std::uint32_t packed = 0;
    int pending = 0;
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        if (pending == 0) {
            if (b < 0x80) {
                out.push_back(c);
            } else if (b >= 0xC2 && b <= 0xDF) {
                // The lead byte is kept whole, length bits included, because the map's keys hold
                // it that way.
                packed = b;
                pending = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                packed = b;
                pending = 2;
            } else {
                return std::nullopt;
            }
            continue;
        }
        packed = (packed << 8) | b;
        if (--pending > 0) {
            continue;
        }
        // The lookup waits for the last byte, so a missing character of three bytes costs one
        // replacement, not three.
        if (const auto found = map.find(packed); found != map.end()) {
            out.push_back(static_cast<char>(found->second));
        } else if (replacement != 0) {
            out.push_back(replacement);
        } else {
            return std::nullopt;
        }
    }
    // However many bytes are missing at the end, the cut-off character becomes a single
    // replacement.
    if (pending > 0 && replacement != 0) {
        out.push_back(replacement);
    }
    return out;
}

// A character can turn blank in either step. E2 84 96 becomes 0xB9 and then 0xFC, while E2 82 AC
// becomes 0x88, which has no cp866 counterpart, and ends as a blank.
std::string utf8ToCp866(std::string_view text) {
    return cp1251ToCp866(utf8ToCp1251(text, ' ').value_or(std::string()));
}

}  // namespace vestra

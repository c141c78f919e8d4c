// The custom font of the simulated device: its digest (FE 09) and its reset (FE 0A). The glyphs
// themselves arrive with FE 03 (sim_service_commands.cpp).
#include <mbedtls/sha256.h>

#include <array>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// SHA-256 of the glyph records in code order: each record its code, then its data as received.
Answer customFontDigest(const CommandRequest&, DeviceState& s) {
    std::vector<std::uint8_t> records;
    for (const auto& [code, glyph] : s.customGlyphs) {
        records.push_back(code);
        records.insert(records.end(), glyph.begin(), glyph.end());
    }
    std::array<std::uint8_t, 32> digest{};
    mbedtls_sha256_ret(records.data(), records.size(), digest.data(), 0);
    return AnswerWriter().bytes(digest).ok();
}

Answer resetCustomFont(const CommandRequest&, DeviceState& s) {
    s.customGlyphs.clear();
    ++s.customFontResets;
    return Answer{};
}

}  // namespace

void registerFontCommands(CommandTable& t) {
    t.add(serviceKey(0x09), {false, 4, customFontDigest});
    t.add(serviceKey(0x0A), {false, 4, resetCustomFont});
}

}  // namespace sim

// The device properties cache, loaded from the simulator.
#include "device/device_properties.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "protocol/exceptions.hpp"
#include "tests/device/device_bench.hpp"

namespace vestra {
namespace {

using test::DeviceBench;
using Keys = std::vector<std::uint16_t>;

TEST(DeviceProperties, FirstUseLoadsOnceUnderTheAdministratorPassword) {
    sim::DeviceState state = test::classicState();
    // The load sends 0x26 once per font, so three fonts give three requests. The first font also
    // fixes the line width checked below: 576 / 12 = 48 characters.
    state.fonts = {sim::FontInfo{576, 12, 24}, sim::FontInfo{576, 8, 16}, sim::FontInfo{384, 6, 8}};
    state.modelName = "\xCA\xCA\xD2";  // three cp1251 letters
    state.wide.optionalCount = 5;
    // The identifier: table 23, row 1, field 11.
    sim::DeviceState::SettingsTable identity{"Identity", 1, {}, {}};
    // Field numbers start at 1 and the vector at 0, so field 11 sits at index 10.
    identity.fields.resize(11, {"Reserved", 0, 1, 0, 255});
    identity.fields[10] = {"Unique identifier", 1, 16, 0, 0};
    const std::string uin = "0010012345";
    identity.values[{1, 11}] = std::vector<std::uint8_t>(uin.begin(), uin.end());
    // The cell fills its 16-byte field: ten digits and then six zero bytes, which getUIN() must
    // drop.
    identity.values[{1, 11}].resize(16, 0);
    state.tables[23] = identity;
    DeviceBench bench(state);
    bench.printer->getNative().connect();
    bench.printer->getNative().setPassword(3);

    const DeviceProperties& p = bench.printer->getDeviceProperties();
    // The order is part of the check: 0xF7, 0xFC and 0x11, one 0x26 per font, then the structure
    // of table 23, the description of its field 11 and the read of the cell (0x2D, 0x2E, 0x1F).
    EXPECT_EQ(bench.requestKeys(), (Keys{0xF7, 0xFC, 0x11, 0x26, 0x26, 0x26, 0x2D, 0x2E, 0x1F}));
    for (const auto& request : bench.device.requests()) {
        if (request.password) {
            EXPECT_EQ(*request.password, 30u);
        }
    }
    // The load runs under password 30 and must leave the 3 set above in place.
    EXPECT_EQ(bench.printer->getNative().getPassword(), 3u);

    EXPECT_TRUE(p.isCached(DeviceProperties::kAllCached));
    EXPECT_EQ(p.getFlags(), state.wide.flags);
    EXPECT_EQ(p.getMaxCmdLength(), state.wide.maxCmdLength);
    EXPECT_EQ(p.getMaxDrawLineCount512(), state.wide.maxDrawLineCount512);
    EXPECT_EQ(p.getFsTableNmb(), 18);
    EXPECT_EQ(p.getOfdTableNmb(), 19);
    EXPECT_EQ(p.getEmbeddedTableNmb(), 24);  // the device names none
    EXPECT_EQ(p.getModel(), 5);
    EXPECT_EQ(p.getName(), "\xD0\x9A\xD0\x9A\xD0\xA2");
    EXPECT_EQ(p.getFontCount(), 3u);
    EXPECT_EQ(p.getFonts()[2].charWidth, 6);
    EXPECT_EQ(p.getFonts()[0].getCharsPerLine(), 48u);
    EXPECT_EQ(p.getModelKind(), 0);
    EXPECT_TRUE(p.flagBit36());
    EXPECT_FALSE(p.isEoDSupported());
    EXPECT_EQ(p.getUIN(), uin);
    // The identifier starts with 001, one of the prefixes that isUM() accepts.
    EXPECT_TRUE(p.getIsUM());

    bench.device.clearRequests();
    bench.printer->getDeviceProperties();
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST(DeviceProperties, NotSupportedAnswersPutFallbacksInPlace) {
    DeviceBench bench(test::classicState());
    bench.printer->getNative().connect();
    // The overrides go in after connect(), so they affect the load and not the connection. A 0x37
    // answer makes the load go on with built-in values, unlike the 0x33 of the next test, which is
    // thrown.
    for (std::uint16_t code : {0xF7, 0xFC, 0x11, 0x26}) {
        bench.device.overrideAnswer(code, sim::Answer{0x37, {}});
    }
    const DeviceProperties& p = bench.printer->getDeviceProperties();
    // The low half, 0x0740A05A, contains 0x04000000, which is bit 26; the checks of flagBit(26)
    // and getSwapBytesMode() below depend on it.
    EXPECT_EQ(p.getFlags(), 0x6C200740A05AULL);
    EXPECT_FALSE(p.isEoDSupported());
    EXPECT_TRUE(p.supportsGraphics512());
    EXPECT_TRUE(p.flagBit(26));
    EXPECT_EQ(p.getMaxDrawLineCount512(), 950);
    EXPECT_EQ(p.getMaxCmdLength(), 255);
    EXPECT_EQ(p.getDefaultAdminPassword(), 30u);
    EXPECT_EQ(p.getName(), "unknown");
    EXPECT_EQ(p.getProtocolSubversion(), 14);
    // An assertion that ends the test, because the next lines index both fonts.
    ASSERT_EQ(p.getFontCount(), 2u);
    EXPECT_EQ(p.getFonts()[0].printWidth, 504);
    EXPECT_EQ(p.getFonts()[1].charWidth, 22);
    // Firmware date 1 January 2020: bit 26 is answered as it stands.
    std::tm expected{};
    expected.tm_year = 120;
    expected.tm_mon = 0;
    expected.tm_mday = 1;
    const std::time_t firmware = p.getFirmwareDate();
    // The date is compared as local calendar fields: tm_year counts from 1900, so 120 is 2020, and
    // tm_yday 0 is 1 January.
    std::tm local{};
    localtime_r(&firmware, &local);
    EXPECT_EQ(local.tm_year, expected.tm_year);
    EXPECT_EQ(local.tm_yday, 0);
    EXPECT_TRUE(p.getSwapBytesMode());
}

TEST(DeviceProperties, AnotherRefusalStopsTheLoadAndTheNextCallResumes) {
    DeviceBench bench(test::classicState());
    bench.printer->getNative().connect();
    // 0xF7 is answered normally before this refusal, and its result is kept: the second key list
    // starts at 0xFC and has no 0xF7.
    bench.device.overrideAnswer(0xFC, sim::Answer{0x33, {}});
    try {
        bench.printer->getDeviceProperties();
        ADD_FAILURE() << "no exception";
    } catch (const BadCommandResultException& e) {
        EXPECT_EQ(e.code(), 0x33);
    }
    EXPECT_EQ(bench.printer->getNative().getPassword(), 1u);  // the guard put it back
    bench.device.clearOverrides();
    bench.device.clearRequests();
    bench.printer->getDeviceProperties();
    // The device has no identifier table (93): logged, and the load completes without it.
    EXPECT_EQ(bench.requestKeys(), (Keys{0xFC, 0x11, 0x26, 0x26, 0x2D}));
    EXPECT_EQ(bench.printer->getDeviceProperties().getUIN(), "");
}

TEST(DeviceProperties, ZeroFontWidthsComeFromTheFonts) {
    sim::DeviceState state = test::classicState();
    state.wide.font1Width = 0;
    state.wide.font2Width = 0;
    DeviceBench bench(state);
    bench.printer->getNative().connect();
    const DeviceProperties& p = bench.printer->getDeviceProperties();
    // A width of zero is replaced by the symbolWidth of the matching font entry: the first entry
    // for font 1, the second for font 2.
    EXPECT_EQ(p.getFont1Width(), state.fonts[0].symbolWidth);
    EXPECT_EQ(p.getFont2Width(), state.fonts[1].symbolWidth);
}

TEST(DeviceProperties, ModelKind) {
    struct Case {
        std::uint8_t model;
        std::uint64_t flags;
        int kind;
    };
    // Models 13 and 100 give kind 2, 45 gives 1, and 5 and 255 give 0. Bit 23 of the flags lifts
    // model 5 from 0 to 1.
    for (const Case& c : std::vector<Case>{
             {13, 0, 2}, {45, 0, 1}, {5, 0, 0}, {255, 0, 0}, {5, 1ULL << 23, 1}, {100, 0, 2}}) {
        SCOPED_TRACE(int(c.model));
        sim::DeviceState state = test::classicState();
        state.deviceModel = c.model;
        // Assigned rather than combined, so the flags of classicState() cannot influence the kind.
        state.wide.flags = c.flags;
        DeviceBench bench(state);
        bench.printer->getNative().connect();
        EXPECT_EQ(bench.printer->getDeviceProperties().getModelKind(), c.kind);
    }
}

TEST(DeviceProperties, SwapBytesFollowsTheFirmwareDateOnClassicModels) {
    struct Case {
        sim::DeviceDate firmware;
        bool swap;  // with bit 26 set
    };
    // The boundary lies between two neighbouring days: firmware of 22 March 2018 reports no swap
    // although bit 26 is set, while firmware of 23 March 2018 follows the bit.
    for (const Case& c : std::vector<Case>{{{22, 3, 18}, false}, {{23, 3, 18}, true}}) {
        SCOPED_TRACE(int(c.firmware.day));
        sim::DeviceState state = test::classicState();
        state.wide.flags |= 1ULL << 26;
        state.firmwareDate = c.firmware;
        DeviceBench bench(state);
        bench.printer->getNative().connect();
        EXPECT_EQ(bench.printer->getDeviceProperties().getSwapBytesMode(), c.swap);
    }
}

TEST(DeviceProperties, IdentifierPrefixes) {
    struct Case {
        const char* identifier;
        bool um;
    };
    // The prefix must be complete and at the very start: "10" is too short, and "0101" fails
    // although 101 follows its first digit. An empty identifier is simply false.
    for (const Case& c : std::vector<Case>{{"1010000123", true},
                                           {"001", true},
                                           {"002x", true},
                                           {"801", true},
                                           {"802999", true},
                                           {"0101", false},
                                           {"10", false},
                                           {"", false},
                                           {"999", false}}) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(DeviceProperties::isUM(c.identifier), c.um);
    }
}

// A first load on one thread while another thread, holding the protocol lock as a serialiser
// does, asks for the properties: both finish (the lock order is the same on both paths).
TEST(DeviceProperties, FirstLoadAndSerialiserPathDoNotDeadlock) {
    // A first load happens once per printer object, so each round builds a new bench to run the
    // race again.
    for (int round = 0; round < 5; ++round) {
        DeviceBench bench(test::classicState());
        bench.printer->getNative().connect();
        std::thread loader([&] { bench.printer->getDeviceProperties(); });
        std::thread serialiser([&] {
            // Held until the lambda ends, so the properties are requested with the protocol lock
            // already taken.
            auto lock = bench.printer->getNative().getProtocol().lock();
            DeviceContext* device = bench.printer->getNative().getProtocol().getDevice();
            EXPECT_EQ(device->getSerializerProperties().maxCmdLength, 256);
        });
        // There is no timeout: a deadlock would show as a test that hangs in one of these joins.
        loader.join();
        serialiser.join();
    }
}

}  // namespace
}  // namespace vestra

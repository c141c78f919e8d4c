/*
 * Drives the stub transport through its whole interface and checks that nothing succeeds. Opening
 * fails each time with two warnings, transfers and options give their refusal values, and closing
 * stays silent. The log capture is created before the stub so that it sees the stub's lines.
 */
#include "linkwork/stub_io_layer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/linkwork/log_capture.hpp"

namespace {

TEST(StubIoLayer, NeverOpensAndRefusesEveryTransfer) {
    linkwork_test::LogCapture log;
    linkwork::StubIoLayer stub;

    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(stub.open());
        EXPECT_FALSE(stub.isOpen());
    }
    const auto lines = log.linesOf("StubIoLayer_0x");
    const auto count = [&](spdlog::level::level_enum level, std::string_view text) {
        return std::count_if(lines.begin(), lines.end(), [&](const auto& line) {
            return line.level == level && line.text == text;
        });
    };
    // Two attempts must give two of each line, so a repeated open warns again.
    EXPECT_EQ(count(spdlog::level::warn, "Connection not established"), 2);
    EXPECT_EQ(count(spdlog::level::warn, "open() false"), 2);

    std::uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(stub.read(buffer, sizeof buffer), -1);
    EXPECT_EQ(stub.write(buffer, sizeof buffer), -1);
    EXPECT_FALSE(stub.readExactly(buffer, sizeof buffer));
    EXPECT_FALSE(stub.writeExactly(buffer, sizeof buffer));
    EXPECT_FALSE(stub.supportsPlainTransfer());
    EXPECT_FALSE(stub.clearReceiveBuffer());
    EXPECT_FALSE(stub.hasOption("baudrate"));
    EXPECT_EQ(stub.getOption("baudrate"), 0);
    // The refused read must leave the caller's buffer alone, so the first byte is still 1.
    EXPECT_EQ(buffer[0], 1);

    // Closing what never opened does nothing, and says nothing.
    log.clear();
    stub.close();
    EXPECT_TRUE(log.linesOf("StubIoLayer_0x").empty());
}

}  // namespace

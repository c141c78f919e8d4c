/*
 * Checks the parser for lists of command code and timeout, with hexadecimal codes and decimal
 * milliseconds, and the reader that feeds it from the environment. One bad pair refuses the whole
 * list. The reader then returns an empty map and logs a line, so the commands fall back to the
 * protocol timeout.
 */
#include "protocol/command_timeouts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"

namespace vestra {
namespace command_timeouts_test {

TEST(CommandTimeouts, ParsesCodeTimeoutPairs) {
    struct Case {
        const char* text;
        // No value means a refused text, while an empty map is a valid text without pairs. A
        // repeated code keeps its last timeout, so "0A:100,0A:200" gives 200, and a comma is
        // tolerated at the end but not doubled in the middle.
        std::optional<CommandTimeouts> expected;
    } cases[] = {
        {"", CommandTimeouts{}},
        {"  \t ", CommandTimeouts{}},
        {" 0A:30000, FF45:60000 ", CommandTimeouts{{0x0A, 30000}, {0xFF45, 60000}}},
        {"0A:30000,0B:15000,FF45:333444",
         CommandTimeouts{{0x0A, 30000}, {0x0B, 15000}, {0xFF45, 333444}}},
        {"0A:100,0A:200", CommandTimeouts{{0x0A, 200}}},
        {"0A:30000,", CommandTimeouts{{0x0A, 30000}}},
        {"FFFF:1,0000FF45:100", CommandTimeouts{{0xFFFF, 1}, {0xFF45, 100}}},
        {"0x1f:5:ignored", CommandTimeouts{{0x1F, 5}}},
        {"0A:4294967295", CommandTimeouts{{0x0A, 4294967295LL}}},
        {"0A:30000,,0B:1", std::nullopt},
        {"0A", std::nullopt},
        {"0A:x", std::nullopt},
        {"ZZ:100", std::nullopt},
        {"0A:", std::nullopt},
        {"0A:4294967296", std::nullopt},
        {"100000000:1", std::nullopt},
        // A code above 16 bits names no command; cut, it would set another command's timeout.
        {"10045:100", std::nullopt},
        {"1FF45:100", std::nullopt},
        {"0A:5,10000:1", std::nullopt},
        // A minus sign would wrap into a limit of about 49 days.
        {"0A:-1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCommandsTimeouts(c.text), c.expected) << "'" << c.text << "'";
    }
}

TEST(CommandTimeouts, EnvironmentValueIsReadOnEveryCallAndABadOneIsLogged) {
    // Must exist before the calls below, since it collects just the lines logged during its
    // lifetime.
    vestra_test::LogLines log;
    setenv("VESTRA_CMD_TIMEOUTS", "0B:15000", 1);
    EXPECT_EQ(getCommandsTimeoutsFromENV(), (CommandTimeouts{{0x0B, 15000}}));
    setenv("VESTRA_CMD_TIMEOUTS", "0A", 1);
    EXPECT_TRUE(getCommandsTimeoutsFromENV().empty());
    setenv("VESTRA_CMD_TIMEOUTS", "1FF45:100", 1);
    EXPECT_TRUE(getCommandsTimeoutsFromENV().empty());
    unsetenv("VESTRA_CMD_TIMEOUTS");
    EXPECT_TRUE(getCommandsTimeoutsFromENV().empty());
    const char* line =
        "invalid VESTRA_CMD_TIMEOUTS format (0A:30000,0B:15000,FF45:333444), using protocol "
        "timeout for all commands";
    // The line belongs to a free-function logger, which only the 0x10 switch turns on.
    const char* flags = std::getenv("VESTRA_LOG_FLAGS");
    if (flags == nullptr) {
        // Two of the four calls met a bad value, "0A" and "1FF45:100"; the valid and the unset
        // variable add no line.
        EXPECT_EQ(log.count(line), 2u);
    }
}

}  // namespace command_timeouts_test
}  // namespace vestra

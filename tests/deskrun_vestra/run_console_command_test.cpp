/*
 * Calls run_console_command directly and checks which names it refuses, how it takes null
 * arguments, which output kind it reports and how failures reach the caller. A failure is the
 * result -12, with a text on standard error when an exception caused it. Standard error is
 * captured around the calls that may write to it.
 */
#include <gtest/gtest.h>

#include "deskrun_vestra/console_command.hpp"
#include "deskrun_vestra/console_main.hpp"

namespace deskrun {
namespace run_console_command_test {

struct Outcome {
    std::int32_t result;
    std::string err;
};

// `kind` is passed on as it is and may be null.
Outcome runCaptured(const char* name, const char* args, std::uint64_t* kind) {
    ::testing::internal::CaptureStderr();
    const auto result = run_console_command(name, args, "", kind);
    return {result, ::testing::internal::GetCapturedStderr()};
}

TEST(RunConsoleCommand, UnknownNamesAndServerCommandsAreRefused) {
    // "STATUS" is refused although "status" exists, so names are case-sensitive; a refusal prints
    // nothing.
    for (const char* name :
         {"no-such", "STATUS", "", "run-http-api-server", "run-ws-json-rpc-server"}) {
        std::uint64_t kind = 99;
        const auto outcome = runCaptured(name, "127.0.0.1:0", &kind);
        EXPECT_EQ(outcome.result, -12) << name;
        EXPECT_EQ(outcome.err, "") << name;
    }
}

TEST(RunConsoleCommand, MissingTextsReadAsEmpty) {
    EXPECT_EQ(run_console_command(nullptr, nullptr, nullptr, nullptr), -12);
    ::testing::internal::CaptureStderr();
    // Null arguments end in the same message as the empty text in the exceptions test below.
    EXPECT_EQ(run_console_command("font", nullptr, nullptr, nullptr), -12);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "invalid stoul argument\n");
}

TEST(RunConsoleCommand, ReportsTheRowsOutputKind) {
    // A server command still reports its kind, even though the first test shows that it is
    // refused.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"fs-archive", output_binary},
        {"fs-get-doc-json", output_json},
        {"run-http-api-server", output_http_server},
        {"status", output_text},
    };
    for (const auto& [name, expected] : cases) {
        // A value none of the rows expects, so a kind that was never stored fails the comparison.
        std::uint64_t kind = 99;
        ::testing::internal::CaptureStderr();
        // "font" style argument errors and missing devices end as exceptions, not as a crash.
        run_console_command(name, "x", "", &kind);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(kind, expected) << name;
    }
}

TEST(RunConsoleCommand, ExceptionsBecomeNotSupportedWithTheirText) {
    // 0 and 256 are numbers but no valid font, and "1x" has a letter left over. 99999999999 is
    // above the 32-bit maximum 4294967295 and fails as out of range before the font check. "1"
    // passes both checks and stops at the missing device.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "bad font number\n"},
        {"256", "bad font number\n"},
        {"1x", "bad font number\n"},
        {"", "invalid stoul argument\n"},
        {"99999999999", "stoul argument out of range\n"},
        {"1", "no device object\n"},  // the HTTP API runs commands on the device it was given
    };
    for (const auto& [args, text] : cases) {
        const auto outcome = runCaptured("font", args, nullptr);
        EXPECT_EQ(outcome.result, -12) << args;
        EXPECT_EQ(outcome.err, text) << args;
    }
}

}  // namespace run_console_command_test
}  // namespace deskrun

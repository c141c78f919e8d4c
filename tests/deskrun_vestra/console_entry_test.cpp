/*
 * Runs the deskrun program as a child process and checks its exit status, standard output and
 * standard error for command lines that end before any device work. The tests build a
 * ProcessOptions, pass it with the arguments to runProcess() and compare the result with text
 * built here. Usage checks share expectedUsage(), which fills the markers of usage.txt, so the
 * child must run with the same device address and password setting that the expected text assumes.
 * Failing runs are expected to end with status 1, whether they print usage or an error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/version.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "deskrun_vestra/console_settings.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"

namespace deskrun_test {
namespace console_entry_test {

constexpr const char* test_device_address = "127.0.0.9";

// The search resumes behind the inserted text, so a replacement that itself contains the marker is
// not replaced again. The marker must not be empty: an empty one is found at every position and
// the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The usage text as the console must print it for the program "deskrun", with the default
// device address of consoleWithAddress() and the shown password.
std::string expectedUsage(const std::string& password) {
    // If the file cannot be opened the text stays empty, and the comparison with the console's
    // real output then fails.
    std::ifstream file(std::string{DESKRUN_TEST_DATA_DIR} + "/usage.txt");
    std::stringstream text;
    text << file.rdbuf();
    std::string usage = replaceAll(text.str(), "@NAME@", "deskrun");
    usage = replaceAll(usage, "@ADDRESS@", test_device_address);
    return replaceAll(usage, "@PASSWORD@", password);
}

ProcessOptions consoleWithAddress() {
    auto options = consoleOptions();
    options.env["VESTRA_DEVICE_ADDRESS"] = test_device_address;
    return options;
}

// The default password is asked for inside the test process, so the variable is removed from this
// process's own environment first. It stays removed for the tests that run later in the same
// process.
std::string factoryPassword() {
    ::unsetenv("VESTRA_ADMIN_PASSWORD");
    return deskrun::shown_default_operator_password();
}

// Compares line by line first, so a failure names the line, over the shorter of the two lengths to
// stay in range. The whole strings are compared last, which also catches differences that
// splitting may hide, such as a missing final newline.
void expectSameLines(const std::string& actual, const std::string& expected) {
    const auto a = splitLines(actual);
    const auto e = splitLines(expected);
    for (std::size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
        EXPECT_EQ(a[i], e[i]) << "line " << i + 1;
    }
    EXPECT_EQ(a.size(), e.size());
    EXPECT_EQ(actual, expected);
}

TEST(ConsoleEntry, VersionPrintsThreeLines) {
    const std::string expected = std::string{"deskrun version: 1.6.0.196\n"} +
                                 "zentar version: 1.5.0.1098\n" +
                                 "boost version: " + BOOST_LIB_VERSION + "\n";
    for (const char* flag : {"-v", "--version"}) {
        const auto r = runProcess(deskrunPath(), {flag}, consoleOptions());
        EXPECT_EQ(r.exitStatus, 0) << flag;
        EXPECT_EQ(r.out, expected) << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
}

// Output that cannot be written (a full disk) must not end with the success status.
TEST(ConsoleEntry, UnwritableOutputIsAFailure) {
    auto options = consoleOptions();
    // On Linux, writes to this device fail with "no space left", which stands in for a full disk.
    options.stdoutFile = "/dev/full";
    const auto r = runProcess(deskrunPath(), {"-v"}, options);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "cannot write standard output\n");
}

TEST(ConsoleEntry, NoCommandPrintsUsageLineByLine) {
    const auto r = runProcess(deskrunPath(), {}, consoleWithAddress());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "");
    expectSameLines(r.out, expectedUsage(factoryPassword()));
}

TEST(ConsoleEntry, UsageNamesTheProgramByItsBaseName) {
    const auto r = runProcess(deskrunPath(), {}, consoleWithAddress());
    // Stops here on empty output, as at(1) would throw when there is no second line.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(splitLines(r.out).at(1), "       deskrun -v");
}

TEST(ConsoleEntry, UsageMasksAPasswordSetFromTheEnvironment) {
    auto options = consoleWithAddress();
    // Six digits are set but eight asterisks are expected, so the mask does not give away the
    // length of the password.
    options.env["VESTRA_ADMIN_PASSWORD"] = "918273";
    const auto r = runProcess(deskrunPath(), {}, options);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out.find("918273"), std::string::npos);
    expectSameLines(r.out, expectedUsage("********"));
}

TEST(ConsoleEntry, UnknownCommandsReportTheWordAndPrintUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"no-such-command"},
        {"STATUS"},       // lookup is case-sensitive
        {"-v", "extra"},  // "-v" is a version request only when alone
        {"--version", "-a"},
    };
    const auto usage = expectedUsage(factoryPassword());
    for (const auto& args : cases) {
        const auto r = runProcess(deskrunPath(), args, consoleWithAddress());
        EXPECT_EQ(r.exitStatus, 1) << args[0];
        // The message names the first word alone: for "-v extra" it is "unknown command: -v".
        EXPECT_EQ(r.err, "unknown command: " + args[0] + "\n");
        EXPECT_EQ(r.out, usage) << args[0];
    }
}

TEST(ConsoleEntry, MissingRequiredTextPrintsUsage) {
    // Each line stops one required argument short; "write 1.2.3", for one, has the address but no
    // value. Unlike an unknown command, this leaves standard error empty.
    const std::vector<std::vector<std::string>> cases = {
        {"font"},
        {"write", "1.2.3"},
        {"read"},
        {"download-firmware"},
        {"online-payment", "1.1.1.100"},
    };
    const auto usage = expectedUsage(factoryPassword());
    for (const auto& args : cases) {
        const auto r = runProcess(deskrunPath(), args, consoleWithAddress());
        EXPECT_EQ(r.exitStatus, 1) << args[0];
        EXPECT_EQ(r.err, "") << args[0];
        EXPECT_EQ(r.out, usage) << args[0];
    }
}

TEST(ConsoleEntry, BadPasswordFormatEndsWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> environment;
        std::string text;
    };
    // 4294967296 is 2^32, one above what 32 bits hold, so it is refused and not wrapped to 0. In
    // the last case the empty option is refused although the environment holds the valid "5".
    const std::vector<Case> cases = {
        {{"status", "-a", "tcp://127.0.0.1:1", "-p", "abc"}, std::nullopt, "abc"},
        {{"status", "-p", "4294967296"}, std::nullopt, "4294967296"},
        {{"status", "-a", "tcp://127.0.0.1:1"}, "x1", "x1"},
        {{"beep", "-p", ""}, "5", ""},  // the option wins over the environment
    };
    for (const auto& c : cases) {
        auto options = consoleOptions();
        options.env["VESTRA_CT_PASSWORD"] = c.environment;
        const auto r = runProcess(deskrunPath(), c.args, options);
        EXPECT_EQ(r.exitStatus, 1) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_EQ(r.err, "bad password format: " + c.text + "\n");
    }
}

TEST(ConsoleEntry, OfflineCommandsIgnoreOptionsAndEnvironment) {
    auto options = consoleOptions();
    // Either of these would end a device command before its handler.
    options.env["VESTRA_CT_PASSWORD"] = "not a number";
    options.env["VESTRA_CT_URL"] = "tcp://127.0.0.1:1?timeout=100";
    const auto r = runProcess(
        deskrunPath(), {"cf-sort-wqf", "/nonexistent/font.wqf", "-a", "x", "-p", "y"}, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err.find("bad password format"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Inout error"), std::string::npos) << r.err;
    // The run still has to fail, because the font file does not exist. The checks above make sure
    // the failure is not about the password or the connection.
    EXPECT_NE(r.exitStatus, 0);
}

}  // namespace console_entry_test
}  // namespace deskrun_test

/*
 * Checks the functions that take the console's command line apart, calling them directly with no
 * child process or device. The cases cover password conversion, the positions of a command's
 * arguments, option lookup, the masked text of a command line and the program's base name.
 * Positions are indexes into the full argument list, where 0 is the program and 1 the command, and
 * option lookup takes the index to start from. The last tests walk the whole command table, so a
 * new row is checked for a unique name, a handler and its offline setting.
 */
#include "deskrun_vestra/console_options.hpp"

#include <gtest/gtest.h>

#include <set>

#include "deskrun_vestra/console_command.hpp"
#include "deskrun_vestra/usage_text.hpp"

namespace deskrun {
namespace console_options_test {

// Leading white space, a sign and text after the digits are accepted, as strtoul does. A minus
// sign wraps within 32 bits: -1 becomes 4294967295 and -4294967295 becomes 1. A number that needs
// more than 32 bits, or a text with no digit where one must follow, gives no value at all.
TEST(ParsePassword, FollowsUnsignedDecimalConversion) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"123", 123u},
        {" \t\n42", 42u},
        {"+7", 7u},
        {"-1", 4294967295u},
        {"-4294967295", 1u},
        {"12abc", 12u},
        {"4294967295", 4294967295u},
        {"0", 0u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+ 1", std::nullopt},
        {" ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_password(c.text), c.value) << '"' << c.text << '"';
    }
}

// The count includes the program and the command, so "font" with 2 has no argument and asks for
// usage, while with 3 its argument is at index 2 and options start at 3. Where usage is expected
// the three positions are not compared.
TEST(LayoutArguments, PositionsFollowTheRowsHelpAndFlags) {
    struct Case {
        const char* command;
        std::size_t argc;
        bool usage;
        std::size_t args, params, optionStart;
    };
    const Case cases[] = {
        {"status", 2, false, no_position, no_position, 2},
        {"font", 2, true, 0, 0, 0},
        {"font", 3, false, 2, no_position, 3},
        {"write", 3, true, 0, 0, 0},
        {"write", 4, false, 2, 3, 4},
        {"print", 2, false, 2, no_position, 2},  // optional args: options start right away
        {"kkt-reg-result", 2, false, 2, no_position, 2},
        {"download-firmware", 2, true, 0, 0, 0},
        {"download-firmware", 3, false, 2, 3, 4},  // optional params only
        {"discover", 2, false, no_position, no_position, 2},
    };
    for (const auto& c : cases) {
        const auto* row = find_console_command(c.command);
        ASSERT_NE(row, nullptr) << c.command;
        const auto layout = layout_arguments(*row, c.argc);
        // Checked fatally and before the layout is read, because a case that asks for usage has no
        // layout to look into.
        ASSERT_EQ(!layout.has_value(), c.usage) << c.command << " " << c.argc;
        if (!layout) continue;
        EXPECT_EQ(layout->args, c.args) << c.command;
        EXPECT_EQ(layout->params, c.params) << c.command;
        EXPECT_EQ(layout->option_start, c.optionStart) << c.command;
    }
}

// The result is the argument that follows the option. Starting at 3 skips the "-a" at index 2 and
// finds the one at 4, hence "u2". A start at or behind the end is allowed and finds nothing.
TEST(FindOption, TakesTheFirstOccurrenceAfterTheStart) {
    const std::vector<std::string> argv = {"deskrun", "print", "-a", "u1", "-a", "u2", "-p"};
    EXPECT_EQ(find_option(argv, 2, "-a"), "u1");
    EXPECT_EQ(find_option(argv, 3, "-a"), "u2");
    EXPECT_EQ(find_option(argv, 2, "-p"), std::nullopt);  // last argument: absent
    EXPECT_EQ(find_option(argv, 7, "-a"), std::nullopt);
    EXPECT_EQ(find_option(argv, 100, "-a"), std::nullopt);
    EXPECT_EQ(argument_at(argv, 2), "-a");
    EXPECT_EQ(argument_at(argv, 7), "");
    EXPECT_EQ(argument_at(argv, no_position), "");
}

TEST(JoinArgs, QuotesEachArgumentAndMasksThePassword) {
    const std::vector<std::string> argv = {"deskrun", "status", "-a", "tcp://h:1", "-p", "4242"};
    // The end index is not included, and each argument is followed by a space, the last one too.
    const auto text = join_args(argv, 1, argv.size());
    EXPECT_EQ(text, "'status' '-a' 'tcp://h:1' '-p' '****' ");
    EXPECT_EQ(text.find("4242"), std::string::npos);
    EXPECT_EQ(join_args(argv, 1, 2), "'status' ");
    // Payment data is masked too; the options after it stay readable.
    const std::vector<std::string> payment = {"deskrun", "online-payment", "1.1.1.500", "TX9",
                                              "-a",      "tcp://h:1"};
    EXPECT_EQ(join_args(payment, 1, payment.size()),
              "'online-payment' '****' '****' '-a' 'tcp://h:1' ");
    // With the second payment argument left out, "-a" stands in its place and must be recognised
    // as an option, not masked.
    const std::vector<std::string> noParams = {"deskrun", "online-payment", "1.1.1.500", "-a",
                                               "tcp://h:1"};
    EXPECT_EQ(join_args(noParams, 1, noParams.size()), "'online-payment' '****' '-a' 'tcp://h:1' ");
}

TEST(JoinArgs, MasksThePasswordsOfTableWritesAndRawCommands) {
    using Args = std::vector<std::string>;
    // Masking depends on the address: 2.2.1 hides its value, while 2.2.2 and 1.1.1 show theirs.
    // Raw commands are printed as upper-case byte pairs however they were spaced, so "1e000000"
    // turns into four "**". Text that is not hex, such as "zz", is printed as given.
    const std::pair<Args, const char*> cases[] = {
        // A value written into a password field, or at an address that does not parse.
        {{"deskrun", "write", "2.2.1", "24681357", "-a", "tcp://h:1"},
         "'write' '2.2.1' '****' '-a' 'tcp://h:1' "},
        {{"deskrun", "write", "2.2x.1", "24681357"}, "'write' '2.2x.1' '****' "},
        {{"deskrun", "write", "2.2.2", "Petrov"}, "'write' '2.2.2' 'Petrov' "},
        {{"deskrun", "write", "1.1.1", "24681357"}, "'write' '1.1.1' '24681357' "},
        // A raw command shows "**" where its trace does: the operator password, and a password
        // field's value, a new password.
        {{"deskrun", "hex-cmd", "1e 1e000000 02 0200 01 8d9a7801"},
         "'hex-cmd' '1E ** ** ** ** 02 02 00 01 ** ** ** **' "},
        {{"deskrun", "hex-cmd", "F3 1E000000 8D9A7801"}, "'hex-cmd' 'F3 ** ** ** ** ** ** ** **' "},
        {{"deskrun", "hex-cmd", "FC"}, "'hex-cmd' 'FC' "},
        {{"deskrun", "hex-cmd", "zz"}, "'hex-cmd' 'zz' "},
    };
    for (const auto& [argv, text] : cases) {
        EXPECT_EQ(join_args(argv, 1, argv.size()), text) << argv[2];
    }
}

// The cut is made after the last slash of either kind, so "a/b\c" and "a\b/c" both give "c". A
// path that ends in a slash has an empty name.
TEST(ProgramBaseName, SplitsAtEitherSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/deskrun", "deskrun"},
        {"C:\\tools\\deskrun.exe", "deskrun.exe"},
        {"deskrun", "deskrun"},
        {"a\\b/c", "c"},
        {"a/b\\c", "c"},
        {"dir/", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(program_base_name(path), name) << path;
}

TEST(CommandTable, NamesAreUniqueAndAliasesShareTheirHandler) {
    std::set<std::string> names;
    for (const auto& row : console_command_table) {
        // insert() reports false for a name already in the set, which is how a duplicate row is
        // found.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_NE(row.handler, nullptr) << row.name;
        // Compares addresses: the lookup must return this very row of the table, not one that
        // merely looks the same.
        EXPECT_EQ(find_console_command(row.name), &row);
    }
    EXPECT_EQ(find_console_command("exchange-status")->handler,
              find_console_command("fs-exchange-status")->handler);
    EXPECT_EQ(find_console_command("put-font")->handler, find_console_command("cf-write")->handler);
    EXPECT_EQ(find_console_command("Status"), nullptr);
    EXPECT_EQ(find_console_command(""), nullptr);
}

TEST(CommandTable, OnlyTheToolsThatNeedNoDeviceAreOffline) {
    // A new offline tool has to be added here as well. Rows that are not listed must report that
    // they need a device.
    const std::set<std::string> offline = {
        "fs-parse-doc-classic", "fs-parse-doc-json", "discover",
        "cf-sha256sum-wqf",     "cf-sort-wqf",       "run-ws-json-rpc-server"};
    for (const auto& row : console_command_table) {
        EXPECT_EQ(row.isOffline(), offline.count(row.name) == 1) << row.name;
    }
}

}  // namespace console_options_test
}  // namespace deskrun

// The marking and online payment printers over answers made in the test: every key, the
// fallback texts and the optional date line.
#include <gtest/gtest.h>

#include <string>

#include "commands/marking_commands.hpp"
#include "commands/online_payment_commands.hpp"
#include "deskrun_vestra/marking_model_printers.hpp"

namespace deskrun {
namespace marking_payment_printers_test {

// Each character of bits stands for one flag bit, lowest first. 0x09 has bits 0 and 3 set, which
// gives 10010000: B1 and B5 are true, as there is no B4 line and bit 3 belongs to B5. 0xE0 sets
// the three highest bits, which are the three B7 lines.
TEST(MarkingPrinters, AllowedCommandFlags) {
    struct Case {
        std::uint8_t flags;
        const char* bits;  // B1 B2 B3 B5 B6 B7.1 B7.2 B7.3
    };
    const Case cases[] = {
        {0x09, "10010000"}, {0x00, "00000000"}, {0xFF, "11111111"}, {0xE0, "00000111"}};
    const char* keys[] = {" B1",
                          " B2",
                          " B3",
                          " B5",
                          " B6",
                          " B7 additional code 1",
                          " B7 additional code 2",
                          " B7 additional code 3"};
    // The expected text is the decimal value followed by one line per bit, each with its line
    // break in front, so the text ends without one. The cast to int in the message keeps the flags
    // from being printed as a character.
    for (const Case& c : cases) {
        std::string expected = std::to_string(c.flags);
        for (int bit = 0; bit < 8; ++bit) {
            expected +=
                std::string("\n") + keys[bit] + "\t" + (c.bits[bit] == '1' ? "true" : "false");
        }
        EXPECT_EQ(add_marking_flags_fields(c.flags), expected) << int(c.flags);
    }
}

// Known values are checked at both ends and unknown ones just past the range and at 255. The
// separators differ by key and are part of the output: a known check state has a dot and an
// unknown one a colon, the creation state has a colon either way, and the capacity keeps its dot
// even when the range is unknown.
TEST(MarkingPrinters, CheckStateTextsAndFallbacks) {
    struct Case {
        std::uint8_t check, creation, level;
        const char* checkText;
        const char* creationText;
        const char* capacity;
    };
    const Case cases[] = {
        {0, 0, 0, "0. Temporary blocked", "0: Not actively creating", "0. 0 - 50 %"},
        {4, 1, 3, "4. Status response received", "1: Creation started", "3. 90 - 100 %"},
        {9, 2, 4, "9: Unknown", "2: Unknown", "4. unknown %"},
        {255, 255, 255, "255: Unknown", "255: Unknown", "255. unknown %"},
    };
    for (const Case& c : cases) {
        vestra::MarkingCheckStateFields state;
        state.error = 0;
        state.code = 0xFF70;
        state.checkState = c.check;
        state.notificationState = c.creation;
        state.storageLevel = c.level;
        state.commandFlags = 0;
        state.savedResults = 250;
        state.codesInNotification = 7;
        const auto map = make_response_map(state, add_marking_check_state_fields);
        // at() throws when a key is missing, so a renamed key ends the test with an error instead
        // of comparing an empty text.
        EXPECT_EQ(map.at("Command"), "Marking state");
        EXPECT_EQ(map.at("State of checking"), c.checkText);
        EXPECT_EQ(map.at("Notification creation state"), c.creationText);
        EXPECT_EQ(map.at("Notification storage capacity"), c.capacity);
        EXPECT_EQ(map.at("Saved check resuts count"), "250");
        EXPECT_EQ(map.at("Marking codes in notification count"), "7");
        // Six keys are compared by name above; the size also catches a key that is missing or
        // added beyond those.
        EXPECT_EQ(map.size(), 7u);
    }
}

// A day of 0 means that there is no date: the datetime line is left out altogether, even though
// year, month, hour and minute are filled in. State 7 has no text of its own and falls back to
// Unknown.
TEST(MarkingPrinters, ExchangeStateDateOnlyWithADay) {
    vestra::MarkingNotificationsExchangeStateFields state;
    state.error = 0;
    state.code = 0xFF68;
    state.state = 7;
    state.queueSize = 65535;
    state.currentNumber = 4294967295u;
    state.fillPercent = 100;
    state.currentDateTime = {25, 12, 0, 10, 5};
    EXPECT_EQ(format_response_map(make_response_map(state, add_marking_exchange_state_fields)),
              "Command\tMarking notifications exchange state\n"
              "Current notification number\t4294967295\n"
              "Notification storage fill percent\t100\n"
              "Queue size\t65535\n"
              "State\t7: Unknown");
    // The same answer is used again with a known state and a full date, so the changes in these
    // two keys come from these two fields.
    state.state = 2;
    state.currentDateTime = {25, 12, 31, 23, 59};
    const auto map = make_response_map(state, add_marking_exchange_state_fields);
    EXPECT_EQ(map.at("Current notification datetime"), "31.12.2025 23:59");
    EXPECT_EQ(map.at("State"), "2. Waiting for confirmation");
}

// Types 1 to 4 have a text; 0 and 5, the neighbours on either side, both give the invalid one. The
// head shows the command code in hex here, not a name.
TEST(PaymentPrinters, StateKeysAndTypeTexts) {
    const std::pair<std::uint8_t, const char*> types[] = {
        {0, "invalid type"},         {1, "sale"},        {2, "return"}, {3, "cancel"},
        {4, "unconditional cancel"}, {5, "invalid type"}};
    for (const auto& [type, text] : types) {
        vestra::OnlinePaymentStateCommandFields state;
        state.error = 0;
        state.code = 0xFF51;
        state.agent = 200;
        state.transaction_type = type;
        // The largest five-byte number, 2^40 - 1 = 1099511627775, which would be cut if the sum
        // went through 32 bits.
        state.summ = 0xFF'FFFF'FFFFULL;
        state.state = 3;
        state.id = "\xCF\xEB\xE0\xF2\xE5\xE6";  // "Платеж" in cp1251
        EXPECT_EQ(format_response_map(make_response_map(state, add_online_payment_state_fields)),
                  std::string("Command\tFF51\nagent\t200\nid\tПлатеж\nstate\t3\n"
                              "summ\t1099511627775\ntransaction type\t") +
                      text)
            << int(type);
    }
    // A refused answer: the head only.
    vestra::OnlinePaymentStateCommandFields refused;
    // Only the head's two fields are set, since a refused answer is printed without looking at the
    // rest.
    refused.error = -1;
    refused.code = 0xFF51;
    EXPECT_EQ(format_response_map(make_response_map(refused, add_online_payment_state_fields)),
              "Command\tFF51\nerror\t-1");
}

}  // namespace marking_payment_printers_test
}  // namespace deskrun

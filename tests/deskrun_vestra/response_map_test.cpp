/*
 * Checks how a device's answer becomes sorted, tab-separated text: the head with command name and
 * error, the fields after it, the number and flag formats, and the status descriptions. The map
 * tests pass make_response_map a made-up answer and field function, so they need no real device
 * structure. The status tests call the lookups directly with raw codes.
 */
#include "deskrun_vestra/response_map.hpp"

#include <gtest/gtest.h>

#include "deskrun_vestra/status_printers.hpp"
#include "deskrun_vestra/value_forms.hpp"

namespace deskrun {
namespace response_map_test {

// Filled by position, error first and code second, so the member order matters to the tests.
struct FakeResponse {
    std::int32_t error = 0;
    std::uint16_t code = 0;
};

// The entries are unsorted on purpose, and "Command" collides with the head's own key, to show
// which value wins.
response_map fakeFields(const FakeResponse&) {
    return {{"Battery voltage", "1.000000"}, {"a", "x"}, {"Command", "ignored"}, {" 01", "f"}};
}

// Codes without a name are written as upper-case hex with no prefix or padding: 0x0A gives "A".
TEST(ResponseMap, CommandNameFromTheTableElseHexCode) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x10, "Short printer status"},
        {0x11, "Full printer status"},
        {0xFC, "Device parameters"},
        {0x26, "Read font parameters"},
        {0xFF38, "Build calculation report"},
        {0xFF51, "FF51"},
        {0xFF06, "FF06"},
        {0xFF4C, "FF4C"},
        {0x0A, "A"},
    };
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(response_head_map(0, code).at("Command"), name) << code;
    }
}

TEST(ResponseMap, NonZeroResultGivesCommandAndErrorOnly) {
    // Negative and positive results count alike as failures, and nothing from fakeFields may show
    // up.
    for (const std::int32_t result : {-1, 2, -11, 255}) {
        const auto map = make_response_map(FakeResponse{result, 0x26}, fakeFields);
        EXPECT_EQ(format_response_map(map),
                  "Command\tRead font parameters\nerror\t" + std::to_string(result));
    }
}

TEST(ResponseMap, FieldsAreSortedBytewiseAndNeverReplaceTheHead) {
    // By first byte the order is space (0x20), B (0x42), C (0x43), a (0x61); "Command" keeps the
    // name of 0x10 instead of "ignored".
    const auto map = make_response_map(FakeResponse{0, 0x10}, fakeFields);
    EXPECT_EQ(format_response_map(map),
              " 01\tf\nBattery voltage\t1.000000\nCommand\tShort printer status\na\tx");
    // Bytes above 0x7F sort after ASCII ones.
    const response_map utf8{{"\xD0\x90", "1"}, {"z", "2"}};
    // 0xD0 must compare as 208, above z (0x7A); as a signed char it would be negative and sort
    // first.
    EXPECT_EQ(join_lines(utf8), "z\t2\n\xD0\x90\t1");
}

TEST(ResponseMap, ValueForms) {
    EXPECT_EQ(float_text(0.0), "0.000000");
    // 1000 / 255 is 3.92156862..., rounded to six decimals.
    EXPECT_EQ(float_text(5.0 * 200 / 255), "3.921569");
    EXPECT_EQ(boolean_text(true), "true");
    const std::uint8_t bytes[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01};
    // The lowest byte comes first, so this is 1 + 2^40; with length 1 just the first byte counts.
    EXPECT_EQ(little_endian_decimal(bytes, 6), "1099511627777");
    EXPECT_EQ(little_endian_decimal(bytes, 1), "1");
}

TEST(StatusTexts, ModeAndSubmodeLookups) {
    // Both gaps in the numbering, such as 16, and values past its end, such as 255, give the
    // unknown text.
    const std::pair<std::uint8_t, const char*> modes[] = {
        {0, "Unknown mode"},        {1, "Dump mode"},
        {4, "Day closed"},          {0x18, "Opened document: buy"},
        {0x4E, "Document printed"}, {110, "Waiting slip removal"},
        {16, "Unknown mode"},       {255, "Unknown mode"},
    };
    for (const auto& [mode, text] : modes) EXPECT_STREQ(device_mode_name(mode), text) << +mode;
    // 5 still has a name and 6, the next value, does not.
    const std::pair<std::uint8_t, const char*> submodes[] = {
        {0, "Paper presented"}, {5, "Operation printing stage"}, {6, "Unknown submode"}};
    for (const auto& [sub, text] : submodes) EXPECT_STREQ(device_submode_name(sub), text) << +sub;
}

TEST(StatusTexts, PaperSensorBlockListsAllSixteenBitsInOrder) {
    // The first line is the whole value in decimal. Items count from 01 while bits count from 0,
    // so 0x0002, bit 1, turns on item 02.
    EXPECT_EQ(add_paper_sensor_fields(0x0002),
              "2\n"
              " 01. Journal paper roll\tfalse\n"
              " 02. Receipt paper roll\ttrue\n"
              " 03. Slip up paper sensor\tfalse\n"
              " 04. Slip low paper sensor\tfalse\n"
              " 05. 2 digits after decimal point in price\tfalse\n"
              " 06. Crypto journal available\tfalse\n"
              " 07. Journal optical sensor\tfalse\n"
              " 08. Receipt optical sensor\tfalse\n"
              " 09. Journal lever is down\tfalse\n"
              " 10. Receipt lever is down\tfalse\n"
              " 11. Cover is opened\tfalse\n"
              " 12. Cash drawer opened\tfalse\n"
              " 13. Presenter in paper sensor\tfalse\n"
              " 14. Presenter out paper sensor\tfalse\n"
              " 15. Crypto journal near end\tfalse\n"
              " 16. Extended quantity precision\tfalse");
    const auto all = add_paper_sensor_fields(0xFFFF);
    // Five digits and the LF make the six characters; with all bits set no item may read false.
    EXPECT_EQ(all.substr(0, 6), "65535\n");
    EXPECT_EQ(all.find("false"), std::string::npos);
}

}  // namespace response_map_test
}  // namespace deskrun

// Range checks of the values method bodies take from properties, and the number reader of the
// connection URI.
#include "classic/range_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "classic/decimal_text.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

// "" when the check passes, else the failure's text.
std::string outcome(const std::function<void()>& check) {
    // Only OutOfRangeException is turned into text; another exception leaves this function and
    // fails the test.
    try {
        check();
        return "";
    } catch (const OutOfRangeException& error) {
        // Checked here so that each failing row also proves the result code, not just the wording.
        EXPECT_EQ(error.code(), -9);
        return error.what();
    }
}

// Rows sit on both sides of a limit: 255 passes and 256 fails for a byte, 1099511627775 is 2^40 -
// 1, and 9999999999 is the largest number of ten digits. checkRange includes both of its ends. It
// must refuse NaN too, which a plain "below minimum or above maximum" test would let through,
// because both comparisons are false.
TEST(RangeChecks, EachCheckAcceptsItsRangeAndNamesWhatFails) {
    PropertyCell<std::int32_t> tax("Tax1", nullptr, 0);
    PropertyCell<std::int32_t> row("RowNumber", nullptr, 0);
    // `v` is copied since the outer call has returned by the time the check runs. The cell is
    // shared by reference and gets its value only then, right before the conversion.
    auto byte = [&](std::int32_t v) { return [&, v] { tax.assign(v), (void)asUint8(tax); }; };
    auto word = [&](std::int32_t v) { return [&, v] { row.assign(v), (void)asUint16(row); }; };
    struct Case {
        std::function<void()> check;
        std::string expected;
    };
    const Case cases[] = {
        {byte(255), ""},
        {byte(256), "Invalid property Tax1"},
        {byte(-1), "Invalid property Tax1"},
        {word(65535), ""},
        {word(65536), "Invalid property RowNumber"},
        {word(-1), "Invalid property RowNumber"},
        {[] { checkPropertyAmount40(1099511627775, "Price"); }, ""},
        {[] { checkPropertyAmount40(1099511627776, "Price"); }, "Invalid property Price"},
        {[] { checkPropertyAmount40(-1, "Price"); }, "Invalid property Price"},
        {[] { checkAmount10Digits(9999999999, "Summ1"); }, ""},
        {[] { checkAmount10Digits(10000000000, "Summ1"); }, "Invalid property Summ1"},
        {[] { checkDigit(9, "TagType"); }, ""},
        {[] { checkDigit(10, "TagType"); }, "Invalid property TagType"},
        {[] { checkDigit(-1, "TagType"); }, "Invalid property TagType"},
        {[] { checkRange(999999.999999, 0, 999999.999999, "TagValueFVLN"); }, ""},
        {[] { checkRange(1000000, 0, 999999.999999, "TagValueFVLN"); },
         "Invalid property TagValueFVLN"},
        {[] { checkRange(-0.000001, 0, 999999.999999, "TagValueFVLN"); },
         "Invalid property TagValueFVLN"},
        {[] { checkRange(std::numeric_limits<double>::quiet_NaN(), 0, 1, "Quantity"); },
         "Invalid property Quantity"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(outcome(cases[i].check), cases[i].expected) << "case " << i;
    }
    // The table throws the converted numbers away, so one is compared here.
    tax.assign(255);
    EXPECT_EQ(asUint8(tax), 0xFF);
}

// Leading spaces and a plus sign are accepted, and reading stops at the first character that isn't
// a digit, so "5000ms" gives 5000. Text without digits and numbers beyond 32 bits fail with
// different messages.
TEST(DecimalText, ReadsLikeTheStandardConversion) {
    struct Case {
        std::string text;
        std::int32_t value;
        std::string error;
    };
    const Case cases[] = {
        {"5000", 5000, ""},
        {"  +42", 42, ""},
        {"-7", -7, ""},
        {"5000ms", 5000, ""},
        {"2147483647", 2147483647, ""},
        {"-2147483648", -2147483647 - 1, ""},
        {"2147483648", 0, "stoi argument out of range"},
        {"99999999999999999999", 0, "stoi argument out of range"},
        {"abc", 0, "invalid stoi argument"},
        {"", 0, "invalid stoi argument"},
        {"-", 0, "invalid stoi argument"},
    };
    for (const auto& c : cases) {
        try {
            // In failing rows the exception comes before this comparison, so their value 0 is
            // never looked at.
            EXPECT_EQ(parseDecimalInt32(c.text), c.value) << c.text;
            // Reached only without an exception, so it fails a row that expected one.
            EXPECT_EQ(c.error, "") << c.text;
        } catch (const std::logic_error& error) {
            // std::logic_error is the common base of std::invalid_argument and std::out_of_range,
            // so one handler serves both kinds of failure.
            EXPECT_EQ(std::string(error.what()), c.error) << c.text;
        }
    }
}

}  // namespace
}  // namespace vestra

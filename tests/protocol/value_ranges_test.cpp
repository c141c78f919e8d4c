// The shared range checks: bounds, NaN, amounts in major units, and the exception they throw.
#include "protocol/value_ranges.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "protocol/exceptions.hpp"

namespace vestra {
namespace value_ranges_test {

// The text of the -9 exception `check` throws, or "" when it passes.
template <class F>
std::string refusal(F check) {
    // An empty string stands for a check that passed, so one string comparison settles each case.
    // An exception of another type is not caught here and fails the test.
    try {
        check();
        return "";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
        return e.what();
    }
}

TEST(ValueRanges, CheckRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with both bounds, so a check that only asked whether the value is below 0
    // or above 1 would let it through.
    const struct {
        double value;
        bool passes;
    } cases[] = {{0, true},          {1, true},    {0.5, true},  {-0.000001, false},
                 {1.0000001, false}, {nan, false}, {inf, false}, {-inf, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The inner expectation is reached only when checkRange returns, and shows that it hands
        // the value back unchanged.
        EXPECT_EQ(refusal([&] { EXPECT_EQ(checkRange(c.value, 0, 1, "q"), c.value); }),
                  c.passes ? "" : "Invalid property q");
    }
}

TEST(ValueRanges, CheckIntegerRange) {
    EXPECT_EQ(checkIntegerRange(-5, -5, 5, "n"), -5);
    EXPECT_EQ(checkIntegerRange(5, -5, 5, "n"), 5);
    EXPECT_EQ(refusal([] { checkIntegerRange(6, -5, 5, "n"); }), "Invalid property n");
    EXPECT_EQ(refusal([] { checkIntegerRange(-6, -5, 5, "n"); }), "Invalid property n");
}

TEST(ValueRanges, Amounts) {
    // 1099511627775 is 2^40 - 1, the largest number that fits in 40 bits.
    EXPECT_EQ(checkAmount40(kMaxAmount40, "a"), 1099511627775u);
    EXPECT_EQ(refusal([] { checkAmount40(kMaxAmount40 + 1, "a"); }), "Invalid property a");

    // Decimal fractions such as 16.35 have no exact double, so the amount is rounded to the
    // nearest hundredth: 0.004 falls to 0 and 0.005 rises to 1. For the same reason -0.004 passes
    // as 0.
    const struct {
        double major;
        std::uint64_t minor;
    } passing[] = {{0, 0},
                   {0.004, 0},
                   {0.005, 1},
                   {12.34, 1234},
                   {89.9, 8990},
                   {16.35, 1635},
                   {10995116277.75, kMaxAmount40},
                   {-0.004, 0}};
    for (const auto& c : passing) {
        SCOPED_TRACE(c.major);
        EXPECT_EQ(amount40FromMajorUnits(c.major, "p"), c.minor);
    }
    // -0.01 is a whole minor unit below zero, and 10995116277.76 is one minor unit above the
    // maximum.
    for (double bad :
         {-0.01, -1e300, 10995116277.76, 1e300, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusal([&] { amount40FromMajorUnits(bad, "item.price"); }),
                  "Invalid property item.price");
    }
}

}  // namespace value_ranges_test
}  // namespace vestra

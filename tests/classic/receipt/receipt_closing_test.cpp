// Closing a receipt with four sums (85) or sixteen (8E), against the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/classic/receipt/receipt_bench.hpp"

namespace vestra {
namespace receipt_closing_test {

using test::Bytes;
using test::concat;
using test::le;
using test::ReceiptBench;
using test::textField;
using Method = int (classic_interface::*)();

// Runs both ways of closing a receipt against a simulated device and compares the result code, the
// request bytes and the properties written afterwards. Each bench starts from openReceipt,
// closeDefaults fills in good inputs, and a case then changes a few of them before the call.
// closeRequest builds the expected bytes from those same defaults, so the two must change
// together. A result of -9 is the driver's own refusal, with nothing sent; a positive result comes
// from the device's answer.
constexpr std::uint64_t kReceiptTotal = 10000;
constexpr std::uint64_t kPaid = 20000;

// inputs runs after closeDefaults, so a row sets just what differs from it. Rows that are refused
// leave discount and change at zero, because neither is compared for them.
struct CloseCase {
    const char* name;
    std::function<void(classic_interface&)> inputs;
    int closeCheck;    // result of CloseCheck
    int closeCheckEx;  // result of CloseCheckEx
    std::string description;
    // Hundredths of a percent, as sent: 99.99 becomes 9999, and a negative value is a charge.
    std::int16_t discount = 0;  // sent, when the close gets through
    // The payment less the total after the discount. At 99.99 percent the total of 10000 falls to
    // 1 and 19999 comes back; at -99.99 it grows to 19999 and 1 comes back.
    std::uint64_t change = 0;
};

// Summ1 pays 200.00 in cash, the other sums nothing; taxes 1..4.
void closeDefaults(classic_interface& ci) {
    ci.Set_Summ1(static_cast<std::int64_t>(kPaid));
    // Summ6 to Summ15 are not set here, yet closeRequest expects zeros for them with sixteen sums,
    // so the tests also rely on their starting value.
    for (auto set : {&classic_interface::Set_Summ2, &classic_interface::Set_Summ3,
                     &classic_interface::Set_Summ4, &classic_interface::Set_Summ5,
                     &classic_interface::Set_Summ16}) {
        (ci.*set)(0);
    }
    ci.Set_DiscountOnCheck(0);
    ci.Set_Tax1(1);
    ci.Set_Tax2(2);
    ci.Set_Tax3(3);
    ci.Set_Tax4(4);
    ci.Set_StringForPrinting("");
}

// Four sums give 5 + 15 + 2 + 4 = 26 bytes before the text, sixteen give 86. The cast keeps the
// two's complement bits of a charge: -9999 goes out as 55537, bytes F1 D8. sums must be at least
// 1, or the unsigned subtraction wraps.
Bytes closeRequest(std::size_t sums, std::int16_t discount, const Bytes& text) {
    return concat({le(kPaid, 5),
                   Bytes(5 * (sums - 1), 0),
                   le(static_cast<std::uint16_t>(discount), 2),
                   {1, 2, 3, 4},
                   text});
}

// The open receipt is put straight into the device state rather than sold, so the close is the
// first request the device records.
sim::DeviceState openReceipt() {
    sim::DeviceState state;
    state.receiptOpen = true;
    state.receiptTotal = kReceiptTotal;
    return state;
}

std::string invalid(const char* name) { return std::string("Invalid property ") + name; }

// The discount is rounded to hundredths before its range is checked: 0.005 becomes 1 and passes,
// while 99.995 becomes 10000, one past the limit of 9999, and is refused.
TEST(ReceiptClosing, DiscountSumsAndTheirChecks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<CloseCase> cases{
        {"no discount", [](auto&) {}, 0, 0, "No errors", 0, kPaid - kReceiptTotal},
        {"largest discount", [](auto& ci) { ci.Set_DiscountOnCheck(99.99); }, 0, 0, "No errors",
         9999, kPaid - 1},
        {"largest charge", [](auto& ci) { ci.Set_DiscountOnCheck(-99.99); }, 0, 0, "No errors",
         -9999, 1},
        {"half a hundredth rounds away from zero", [](auto& ci) { ci.Set_DiscountOnCheck(0.005); },
         0, 0, "No errors", 1, kPaid - kReceiptTotal + 1},
        {"rounds past the field", [](auto& ci) { ci.Set_DiscountOnCheck(99.995); }, -9, -9,
         invalid("discountOnCheck")},
        {"NaN", [&](auto& ci) { ci.Set_DiscountOnCheck(nan); }, -9, -9, invalid("discountOnCheck")},
        {"huge", [](auto& ci) { ci.Set_DiscountOnCheck(1e300); }, -9, -9,
         invalid("discountOnCheck")},
        {"minus infinity",
         [](auto& ci) { ci.Set_DiscountOnCheck(-std::numeric_limits<double>::infinity()); }, -9, -9,
         invalid("discountOnCheck")},
        {"taxes before the discount",
         [&](auto& ci) {
             // Both inputs are bad on purpose: the name in the error shows which check ran first.
             ci.Set_DiscountOnCheck(nan);
             ci.Set_Tax4(256);
         },
         -9, -9, invalid("Tax4")},
        {"largest sum", [](auto& ci) { ci.Set_Summ4(1099511627775); }, 0x33, 0x33, ""},
    };
    for (const Method method : {&classic_interface::CloseCheck, &classic_interface::CloseCheckEx}) {
        const bool extended = method == &classic_interface::CloseCheckEx;
        const std::uint16_t code = extended ? 0x8E : 0x85;
        for (const CloseCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (extended ? " (8E)" : " (85)"));
            // A new bench for each case and method, so no property, request or closed receipt
            // carries over.
            ReceiptBench bench(openReceipt());
            classic_interface& ci = bench.ci;
            closeDefaults(ci);
            c.inputs(ci);
            const int expected = extended ? c.closeCheckEx : c.closeCheck;
            // The simulator's sums add up past its range: it refuses, as a device would.
            if (expected == 0x33) {
                // Has to be in place before the call. The request is still sent, since
                // 1099511627775 is 2^40 - 1 and just fits five bytes.
                bench.device.overrideAnswer(code, sim::Answer{0x33, {}});
            }
            EXPECT_EQ((ci.*method)(), expected);
            if (expected < 0) {
                EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description);
                EXPECT_TRUE(bench.device.requests().empty());
                continue;
            }
            ASSERT_TRUE(bench.onlyRequest(code).has_value());
            // A refusal by the device ends here: closeRequest has zeros for Summ4, so it can't
            // describe the row with the largest sum.
            if (expected != 0) continue;
            EXPECT_EQ(bench.onlyRequest(code),
                      closeRequest(extended ? 16 : 4, c.discount, Bytes(40, 0)));
            EXPECT_EQ(ci.Get_Change(), static_cast<std::int64_t>(c.change));
            EXPECT_EQ(ci.Get_OperatorNumber(), 1);
            EXPECT_FALSE(bench.device.state().receiptOpen);
        }
    }
}

// The two closes look at their inputs in different orders, and only 8E reads Summ5..Summ16.
TEST(ReceiptClosing, EachCloseNamesItsOwnFirstFailure) {
    struct Case {
        const char* name;
        std::function<void(classic_interface&)> inputs;
        std::string closeCheck;  // "": sent
        std::string closeCheckEx;
    };
    const std::vector<Case> cases{
        {"bad Summ1 and bad Tax2",
         [](auto& ci) {
             // 85 looks at the taxes before the sums and names Tax2; 8E starts with the sums and
             // names Summ1.
             ci.Set_Summ1(-1);
             ci.Set_Tax2(256);
         },
         invalid("Tax2"), invalid("Summ1")},
        {"bad Summ4 and Summ1",
         [](auto& ci) {
             // Among the sums 85 reaches Summ4 before Summ1, while 8E goes up from Summ1.
             // 1099511627776 is 2^40, the first value that five bytes can't hold.
             ci.Set_Summ1(-1);
             ci.Set_Summ4(1099511627776);
         },
         invalid("Summ4"), invalid("Summ1")},
        {"bad Summ5", [](auto& ci) { ci.Set_Summ5(-1); }, "", invalid("Summ5")},
        {"bad Summ16", [](auto& ci) { ci.Set_Summ16(1099511627776); }, "", invalid("Summ16")},
        {"a text without a device form",
         [](auto& ci) { ci.Set_StringForPrinting("\xF0\x9F\x98\x80"); },
         "StringForPrinting: the text has characters that the device code page lacks",
         "StringForPrinting: the text has characters that the device code page lacks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool extended : {false, true}) {
            // Each close needs its own open receipt, because a successful one closes it.
            ReceiptBench bench(openReceipt());
            closeDefaults(bench.ci);
            c.inputs(bench.ci);
            const int result = extended ? bench.ci.CloseCheckEx() : bench.ci.CloseCheck();
            const std::string& expected = extended ? c.closeCheckEx : c.closeCheck;
            if (expected.empty()) {
                EXPECT_EQ(result, 0);
                EXPECT_FALSE(bench.device.requests().empty());
            } else {
                EXPECT_EQ(result, -9);
                EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), expected);
                EXPECT_TRUE(bench.device.requests().empty());
            }
        }
    }
}

// 85 may fill the frame on a device with bit 23; 8E keeps to 100 bytes.
TEST(ReceiptClosing, ClosingTextLimits) {
    // Longer than the 100 bytes of 8E but short enough for the frame of 85, so one text shows both
    // limits: 8E cuts it to 100, 85 sends all 150.
    const std::string long150(150, 'c');
    for (const bool extended : {false, true}) {
        ReceiptBench bench(openReceipt());
        closeDefaults(bench.ci);
        bench.ci.Set_StringForPrinting(long150);
        ASSERT_EQ(extended ? bench.ci.CloseCheckEx() : bench.ci.CloseCheck(), 0);
        const std::size_t width = extended ? 100 : 150;
        EXPECT_EQ(bench.onlyRequest(extended ? 0x8E : 0x85),
                  closeRequest(extended ? 16 : 4, 0, textField(std::string(width, 'c'), width)));
    }
}

// A refused close writes nothing and leaves the receipt open; an unchanged change is still
// written.
TEST(ReceiptClosing, RefusalWritesNothingAndChangeIsAlwaysWritten) {
    ReceiptBench bench(openReceipt());
    classic_interface& ci = bench.ci;
    closeDefaults(ci);
    // One short of the total of 10000, so the refusal comes from the device and not from an input
    // check.
    ci.Set_Summ1(9999);
    std::vector<std::string> written;
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    EXPECT_EQ(ci.CloseCheck(), 0x45);  // not paid in full
    EXPECT_EQ(std::count(written.begin(), written.end(), "Change"), 0);
    EXPECT_TRUE(bench.device.state().receiptOpen);

    ci.Set_Summ1(10000);
    ASSERT_EQ(ci.CloseCheck(), 0);
    EXPECT_EQ(ci.Get_Change(), 0);
    // Drops the names recorded by the first successful close, so the count below covers the second
    // one alone.
    written.clear();
    // The close above ended the receipt, so another is opened in place. Paying its 500 exactly
    // gives a change of 0 again, the value the property already holds.
    bench.device.updateState([](sim::DeviceState& s) {
        s.receiptOpen = true;
        s.receiptTotal = 500;
    });
    ci.Set_Summ1(500);
    ASSERT_EQ(ci.CloseCheckEx(), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), "Change"), 1);
}

}  // namespace receipt_closing_test
}  // namespace vestra

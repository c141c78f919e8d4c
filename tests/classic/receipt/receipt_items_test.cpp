// Item lines, discounts and charges, subtotal, opening, cash in and out, against the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "tests/classic/receipt/receipt_bench.hpp"

namespace vestra {
namespace receipt_items_test {

using test::Bytes;
using test::concat;
using test::le;
using test::ReceiptBench;
using test::textField;
using Method = int (classic_interface::*)();

// Checks what the item, discount, subtotal, opening and cash methods send to a simulated device
// and what they write back. Most tests build a bench from a device state, fill in good inputs with
// itemDefaults, change a few and compare the result with the one request recorded. itemRequest
// repeats the values of itemDefaults, so a change to one needs the same change in the other.
// Inputs the driver refuses give -9 and must leave the request record empty, while the device's
// own refusals arrive as positive codes after a request was sent.
constexpr std::uint64_t kBit23 = 1ULL << 23;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ItemCase {
    const char* name;
    std::function<void(classic_interface&)> inputs;
    int result;
    std::string description;
    std::optional<Bytes> request;  // nullopt: nothing reaches the device
    // False clears the flag in the device state before the bench is built; the simulator's default
    // state has it set.
    bool bit23 = true;
};

// One price, department 2, taxes 1..4 and an empty text unless the case says otherwise.
void itemDefaults(classic_interface& ci) {
    ci.Set_Quantity(1);
    ci.Set_Price(12345);
    ci.Set_Department(2);
    ci.Set_Tax1(1);
    ci.Set_Tax2(2);
    ci.Set_Tax3(3);
    ci.Set_Tax4(4);
    ci.Set_StringForPrinting("");
}

// Price, department and taxes are fixed to those of itemDefaults; only the quantity and the text
// vary. The default quantity of 1 is 1000 thousandths.
Bytes itemRequest(std::uint64_t thousandths, const Bytes& text) {
    return concat({le(thousandths, 5), le(12345, 5), {2, 1, 2, 3, 4}, text});
}

std::string invalid(const char* name) { return std::string("Invalid property ") + name; }

// Quantities are sent in thousandths, so 0.0005 rounds to 1. The upper limit applies before
// rounding: 9999999.9991 would round to the accepted 9999999999, yet it is refused.
TEST(ReceiptItems, SaleFieldsChecksAndTexts) {
    // Text widths: an empty or short text is padded to 40 bytes, and a long one is cut to 100
    // without bit 23. With the bit, the 15 bytes of fields and 7 of head, code and password leave
    // 256 - 22 = 234.
    const std::string long150(150, 'x');
    const std::vector<ItemCase> cases{
        {"largest quantity", [](auto& ci) { ci.Set_Quantity(9999999.999); }, 0, "No errors",
         itemRequest(9999999999, Bytes(40, 0))},
        {"half a thousandth rounds up", [](auto& ci) { ci.Set_Quantity(0.0005); }, 0, "No errors",
         itemRequest(1, Bytes(40, 0))},
        {"quantity past the field", [](auto& ci) { ci.Set_Quantity(9999999.9991); }, -9,
         invalid("Quantity"), std::nullopt},
        {"negative quantity", [](auto& ci) { ci.Set_Quantity(-1); }, -9, invalid("Quantity"),
         std::nullopt},
        {"quantity NaN", [](auto& ci) { ci.Set_Quantity(kNaN); }, -9, invalid("Quantity"),
         std::nullopt},
        {"quantity infinite",
         [](auto& ci) { ci.Set_Quantity(std::numeric_limits<double>::infinity()); }, -9,
         invalid("Quantity"), std::nullopt},
        {"largest price",
         [](auto& ci) {
             // The largest five-byte value, five FF bytes on the wire. The expected request is
             // written out because itemRequest fixes the price at 12345.
             ci.Set_Price(1099511627775);
             // The smallest whole step of quantity keeps the amount of the line far below the
             // price, so the simulator accepts it.
             ci.Set_Quantity(0.001);
         },
         0, "No errors", concat({le(1, 5), Bytes(5, 0xFF), {2, 1, 2, 3, 4}, Bytes(40, 0)})},
        {"price past 40 bits", [](auto& ci) { ci.Set_Price(1099511627776); }, -9, invalid("Price"),
         std::nullopt},
        {"negative price", [](auto& ci) { ci.Set_Price(-1); }, -9, invalid("Price"), std::nullopt},
        {"taxes are checked from Tax4 down, before everything else",
         [](auto& ci) {
             // Tax4 stays good, so the first bad value on the way down is Tax3, and the five other
             // bad inputs must not be named.
             ci.Set_Tax3(256);
             ci.Set_Tax2(256);
             ci.Set_Tax1(-1);
             ci.Set_Department(256);
             ci.Set_Price(-1);
             ci.Set_Quantity(kNaN);
         },
         -9, invalid("Tax3"), std::nullopt},
        {"department after the taxes",
         [](auto& ci) {
             ci.Set_Department(256);
             ci.Set_Price(-1);
         },
         -9, invalid("Department"), std::nullopt},
        {"a text the device code page lacks",
         [](auto& ci) { ci.Set_StringForPrinting("Tea \xF0\x9F\x8D\xB5"); }, -9,
         "StringForPrinting: the text has characters that the device code page lacks",
         std::nullopt},
        {"a Cyrillic text, padded", [](auto& ci) { ci.Set_StringForPrinting("Молоко 3,2%"); }, 0,
         "No errors", itemRequest(1000, textField("Молоко 3,2%", 40))},
        {"150 bytes are cut to 100", [&](auto& ci) { ci.Set_StringForPrinting(long150); }, 0,
         "No errors", itemRequest(1000, textField(std::string(100, 'x'), 100)), false},
        {"with bit 23 the frame's room is the limit",
         [&](auto& ci) { ci.Set_StringForPrinting(long150); }, 0, "No errors",
         itemRequest(1000, textField(long150, 150))},
        // 256 bytes less the frame's head, the code, the password and the fields.
        {"with bit 23 a longer text fills the frame",
         [&](auto& ci) { ci.Set_StringForPrinting(std::string(300, 'y')); }, 0, "No errors",
         itemRequest(1000, textField(std::string(234, 'y'), 234))},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state;
        if (!c.bit23) state.wide.flags &= ~kBit23;
        ReceiptBench bench(state);
        itemDefaults(bench.ci);
        c.inputs(bench.ci);
        EXPECT_EQ(bench.ci.Sale(), c.result);
        EXPECT_EQ(bench.ci.Get_ResultCode(), c.result);
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.description);
        // For refused inputs both sides are nullopt, which proves that nothing was sent.
        EXPECT_EQ(bench.onlyRequest(0x80), c.request);
    }
}

// The five item commands share one shape; a refusal writes no operator number.
TEST(ReceiptItems, EachItemMethodSendsItsCommand) {
    // Code 84 is the odd one out: it needs a receipt that is already open with a total to take
    // from, which the state below supplies.
    const std::vector<std::pair<Method, std::uint16_t>> methods{
        {&classic_interface::Sale, 0x80},
        {&classic_interface::Buy, 0x81},
        {&classic_interface::ReturnSale, 0x82},
        {&classic_interface::ReturnBuy, 0x83},
        {&classic_interface::Storno, 0x84}};
    for (const auto& [method, code] : methods) {
        SCOPED_TRACE(code);
        sim::DeviceState state;
        // Storno takes back part of a sale line; the others open a receipt of their own.
        state.receiptOpen = code == 0x84;
        state.receiptTotal = 100000;
        // Password 1 belongs to operator 7, so the number read back can't be mistaken for the
        // password or for a default.
        state.passwords = {{1, 7}, {30, 30}};
        ReceiptBench bench(state);
        itemDefaults(bench.ci);
        bench.ci.Set_Password(1);
        EXPECT_EQ((bench.ci.*method)(), 0) << bench.ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.onlyRequest(code), itemRequest(1000, Bytes(40, 0)));
        EXPECT_EQ(bench.ci.Get_OperatorNumber(), 7);
    }

    ReceiptBench bench;
    itemDefaults(bench.ci);
    ASSERT_EQ(bench.ci.Buy(), 0);
    // Recording starts after the successful Buy, whose own operator number would otherwise be
    // counted.
    std::vector<std::string> written;
    bench.ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    // A buy receipt is open: a sale is refused and writes no operator number.
    EXPECT_EQ(bench.ci.Sale(), 0x4A);
    EXPECT_EQ(std::count(written.begin(), written.end(), "OperatorNumber"), 0);
}

// Only the day-opening items look at the day; returns of a buy and stornos never do.
TEST(ReceiptItems, AutoOpenSessionOnlyForTheItemsThatOpenTheDay) {
    // The flag tells whether the method must ask the device for its status (10) before its own
    // command.
    const std::vector<std::pair<Method, bool>> methods{
        {&classic_interface::Sale, true},       {&classic_interface::Buy, true},
        {&classic_interface::ReturnSale, true}, {&classic_interface::OpenCheck, true},
        {&classic_interface::ReturnBuy, false}, {&classic_interface::Storno, false}};
    for (const auto& [method, opens] : methods) {
        ReceiptBench bench;  // the day is closed
        itemDefaults(bench.ci);
        bench.ci.Set_AutoOpenSession(true);
        (bench.ci.*method)();
        // The result of the call is ignored: some of these methods may fail without a receipt, and
        // the test is only about whether the status was requested.
        bool statusAsked = false;
        for (auto code : bench.requestCodes()) statusAsked = statusAsked || code == 0x10;
        EXPECT_EQ(statusAsked, opens) << bench.requestCodes().size();
    }
}

TEST(ReceiptItems, DiscountsAndCharges) {
    const std::vector<std::pair<Method, std::uint16_t>> methods{
        {&classic_interface::Discount, 0x86},
        {&classic_interface::Charge, 0x87},
        {&classic_interface::StornoDiscount, 0x8A},
        {&classic_interface::StornoCharge, 0x8B}};
    const std::string long150(150, 'z');
    for (const auto& [method, code] : methods) {
        SCOPED_TRACE(code);
        sim::DeviceState state;
        state.receiptOpen = true;
        state.receiptTotal = 100000;
        ReceiptBench bench(state);
        classic_interface& ci = bench.ci;
        itemDefaults(ci);
        // Far above the receipt's 100000, yet still valid for the driver, so the request goes out
        // and the device decides.
        ci.Set_Summ1(1099511627775);
        ci.Set_StringForPrinting(long150);
        // The room of the frame never counts here: 100 bytes even with bit 23.
        const Bytes request =
            concat({Bytes(5, 0xFF), {1, 2, 3, 4}, textField(std::string(100, 'z'), 100)});
        // A discount and a cancelled charge both lower the total, so they can't exceed it; the
        // other two raise it and pass.
        const bool lowers = code == 0x86 || code == 0x8B;
        EXPECT_EQ((ci.*method)(), lowers ? 0x33 : 0);  // more than the receipt holds
        EXPECT_EQ(bench.onlyRequest(code), request);
        // Starts an empty record, so the check after the refusals below covers all five of them.
        bench.device.clearRequests();

        for (const std::int64_t bad : {1099511627776LL, -1LL}) {
            ci.Set_Summ1(bad);
            // With the sum bad as well, the error names Tax2; once Tax2 is restored, the same call
            // names Summ1. Taxes are therefore checked first.
            ci.Set_Tax2(300);
            EXPECT_EQ((ci.*method)(), -9);
            EXPECT_EQ(ci.Get_ResultCodeDescription(), invalid("Tax2"));
            ci.Set_Tax2(2);
            EXPECT_EQ((ci.*method)(), -9);
            EXPECT_EQ(ci.Get_ResultCodeDescription(), invalid("Summ1"));
        }
        // A good sum leaves the text as the only reason for the refusal.
        ci.Set_Summ1(10);
        ci.Set_StringForPrinting("\xE2\x98\x83");  // a snowman
        EXPECT_EQ((ci.*method)(), -9);
        EXPECT_TRUE(bench.device.requests().empty());
        ci.Set_StringForPrinting("");
        EXPECT_EQ((ci.*method)(), 0);
        EXPECT_EQ(bench.onlyRequest(code), concat({le(10, 5), {1, 2, 3, 4}, Bytes(40, 0)}));
    }
}

// The subtotal lands in Summ1, so a following discount without a new Summ1 takes all of it.
TEST(ReceiptItems, SubtotalFeedsTheNextDiscount) {
    ReceiptBench bench;
    classic_interface& ci = bench.ci;
    itemDefaults(ci);
    ci.Set_Quantity(2.5);
    ci.Set_Price(1000);
    // 2.5 times 1000 makes the 2500 that the subtotal must return.
    ASSERT_EQ(ci.Sale(), 0);
    ASSERT_EQ(ci.CheckSubTotal(), 0);
    EXPECT_EQ(ci.Get_Summ1(), 2500);
    EXPECT_EQ(ci.Get_OperatorNumber(), 1);
    // Summ1 is left alone on purpose: it still holds 2500 from the subtotal, so the receipt falls
    // to zero.
    ASSERT_EQ(ci.Discount(), 0);
    EXPECT_EQ(bench.device.state().receiptTotal, 0u);
    ASSERT_EQ(ci.CheckSubTotal(), 0);
    EXPECT_EQ(ci.Get_Summ1(), 0);

    ASSERT_EQ(ci.CancelCheck(), 0);
    EXPECT_EQ(ci.CheckSubTotal(), 0x4B);  // no receipt
}

TEST(ReceiptItems, OpenCheckTakesAnUnknownCommandAsSuccess) {
    ReceiptBench bench;
    classic_interface& ci = bench.ci;
    // One more than the single byte of the request can hold.
    ci.Set_CheckType(256);
    EXPECT_EQ(ci.OpenCheck(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), invalid("CheckType"));
    EXPECT_TRUE(bench.device.requests().empty());

    ci.Set_CheckType(2);
    ASSERT_EQ(ci.OpenCheck(), 0);
    EXPECT_EQ(bench.onlyRequest(0x8D), Bytes{2});
    EXPECT_EQ(bench.device.state().receiptType, 2);
    // An ordinary device error still reaches the caller, unlike the 37 answered below.
    EXPECT_EQ(ci.OpenCheck(), 0x4A);  // already open

    // The forced answer stands in for a device without this command; the receipt opened above
    // doesn't matter to it.
    bench.device.overrideAnswer(0x8D, sim::Answer{0x37, {}});
    std::vector<std::string> written;
    // Set only now, so the list holds the writes of the last call alone and can be compared whole,
    // order included.
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    EXPECT_EQ(ci.OpenCheck(), 0);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "No errors");
    // Neither an operator number nor the device's error text.
    EXPECT_EQ(written, (std::vector<std::string>{"ResultCode", "ResultCodeDescription"}));
}

TEST(ReceiptItems, CashInAndOut) {
    ReceiptBench bench;
    classic_interface& ci = bench.ci;
    // 2^40, one past five bytes; with the negative sum below, it covers both ends of the range.
    ci.Set_Summ1(1099511627776);
    EXPECT_EQ(ci.CashIncome(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), invalid("Summ1"));
    ci.Set_Summ1(-5);
    EXPECT_EQ(ci.CashOutcome(), -9);
    EXPECT_TRUE(bench.device.requests().empty());

    ci.Set_Summ1(50000);
    ASSERT_EQ(ci.CashIncome(), 0);
    EXPECT_EQ(bench.onlyRequest(0x50), le(50000, 5));
    EXPECT_EQ(ci.Get_OpenDocumentNumber(), 1);
    // Leaves the payout as the only request in the record for the next comparison.
    bench.device.clearRequests();
    ci.Set_Summ1(20000);
    ASSERT_EQ(ci.CashOutcome(), 0);
    EXPECT_EQ(bench.onlyRequest(0x51), le(20000, 5));
    EXPECT_EQ(ci.Get_OpenDocumentNumber(), 2);
    EXPECT_EQ(bench.device.state().cashInDrawer, 30000u);
    // One more than the 50000 - 20000 = 30000 left in the drawer.
    ci.Set_Summ1(30001);
    EXPECT_EQ(ci.CashOutcome(), 0x46);  // not enough cash
    // The refused payout leaves the number of the last successful document in place.
    EXPECT_EQ(ci.Get_OpenDocumentNumber(), 2);
}

}  // namespace receipt_items_test
}  // namespace vestra

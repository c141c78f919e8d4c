// A receipt's end forgets a marked-goods code sent for the next item; a refused end keeps it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/classic/receipt/receipt_bench.hpp"

namespace vestra {
namespace receipt_marked_item_test {

using test::Bytes;
using test::ReceiptBench;
using test::textField;

// Checks when the driver drops a marking code that was sent ahead of its item. Each case sends the
// code, tries to end the receipt, then sends an ordinary item and reads its name from the request:
// a mark still held shows as a prefix on that name.
constexpr const char* kMarkingTlvHex = "8A 04 06 00 44 4D 04 60 0F 2A";

// The name of the last FF46 item the device received.
Bytes lastItemName(const ReceiptBench& bench) {
    Bytes name;
    for (const auto& r : bench.device.requests()) {
        // The name follows 26 bytes of fields: type 1, quantity 6, price 5, sum and tax 10, and
        // four single bytes. A later item overwrites an earlier one; with no item the result is
        // empty.
        if (r.code == 0xFF46) name.assign(r.data.begin() + 26, r.data.end());
    }
    return name;
}

TEST(MarkedItem, ReceiptEndsForgetTheMarkAndRefusalsKeepIt) {
    struct Case {
        const char* name;
        std::function<int(classic_interface&)> end;
        bool ended;
    };
    const std::vector<Case> cases{
        {"CancelCheck", [](auto& ci) { return ci.CancelCheck(); }, true},
        {"SysAdminCancelCheck", [](auto& ci) { return ci.SysAdminCancelCheck(); }, true},
        {"CloseCheck", [](auto& ci) { return ci.CloseCheck(); }, true},
        {"CloseCheckEx", [](auto& ci) { return ci.CloseCheckEx(); }, true},
        {"CloseCheck not paid in full",
         [](auto& ci) {
             // Far below the total of 10000, so the device refuses and the receipt stays open.
             ci.Set_Summ1(1);
             return ci.CloseCheck();
         },
         false},
        {"CancelCheck of another operator",
         [](auto& ci) {
             ci.Set_Password(30);
             const int result = ci.CancelCheck();
             // Restored so that the item sent afterwards goes out under the receipt's own
             // operator.
             ci.Set_Password(1);
             return result;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state;
        state.receiptOpen = true;
        state.receiptOperator = 1;
        state.receiptTotal = 10000;
        ReceiptBench bench(state);
        classic_interface& ci = bench.ci;
        ci.Set_TLVDataHex(kMarkingTlvHex);
        ASSERT_EQ(ci.FNSendTLVOperation(), 0) << ci.Get_ResultCodeDescription();
        // Pays the total exactly, so the plain closes succeed; a case may lower it.
        ci.Set_Summ1(10000);
        EXPECT_EQ(c.end(ci) == 0, c.ended) << ci.Get_ResultCodeDescription();

        ci.Set_CheckType(1);
        ci.Set_Quantity(1);
        ci.Set_Price(100);
        ci.Set_StringForPrinting("Tea");
        ASSERT_EQ(ci.FNOperation(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_EQ(lastItemName(bench), textField(c.ended ? "Tea" : "[М] Tea", 0));
    }
}

}  // namespace receipt_marked_item_test
}  // namespace vestra

// Whole receipts as a point-of-sale program runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/classic/receipt/receipt_bench.hpp"

namespace vestra {
namespace receipt_end_to_end_test {

using test::ReceiptBench;

struct Item {
    const char* name;
    double quantity;
    std::int64_t price;
};

// Three items by the older commands, a discount, the subtotal and a cash payment with change;
// the day is opened on the way in.
TEST(ReceiptEndToEnd, ThreeItemsByTheOlderCommands) {
    ReceiptBench bench;  // the day is closed
    classic_interface& ci = bench.ci;
    ci.Set_AutoOpenSession(true);
    ci.Set_CheckType(0);
    ASSERT_EQ(ci.OpenCheck(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(bench.device.state().mode & 0x0F, 2);  // the day is open

    const std::vector<Item> items{
        {"Хлеб ржаной", 2, 4550}, {"Молоко 3,2%", 1.5, 8990}, {"Пакет", 1, 500}};
    ci.Set_Department(1);
    ci.Set_Tax1(1);
    for (const Item& item : items) {
        ci.Set_StringForPrinting(item.name);
        ci.Set_Quantity(item.quantity);
        ci.Set_Price(item.price);
        ASSERT_EQ(ci.Sale(), 0) << item.name << ": " << ci.Get_ResultCodeDescription();
    }
    // 91.00 + 134.85 + 5.00
    ASSERT_EQ(ci.CheckSubTotal(), 0);
    EXPECT_EQ(ci.Get_Summ1(), 23085);

    ci.Set_Summ1(85);
    ci.Set_StringForPrinting("Скидка");
    ASSERT_EQ(ci.Discount(), 0);
    ASSERT_EQ(ci.CheckSubTotal(), 0);
    EXPECT_EQ(ci.Get_Summ1(), 23000);

    ci.Set_Summ1(25000);
    ci.Set_Summ2(0);
    ci.Set_Summ3(0);
    ci.Set_Summ4(0);
    ci.Set_DiscountOnCheck(0);
    ci.Set_StringForPrinting("Спасибо за покупку");
    ASSERT_EQ(ci.CloseCheck(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_Change(), 2000);
    EXPECT_FALSE(bench.device.state().receiptOpen);
    EXPECT_EQ(bench.device.state().cashInDrawer, 23000u);

    // The drawer pays out the takings: one document more.
    const std::int32_t closedDocument = bench.device.state().documentNumber;
    ci.Set_Summ1(23000);
    ASSERT_EQ(ci.CashOutcome(), 0);
    EXPECT_EQ(ci.Get_OpenDocumentNumber(), closedDocument + 1);
    EXPECT_EQ(bench.device.state().cashInDrawer, 0u);
}

}  // namespace receipt_end_to_end_test
}  // namespace vestra

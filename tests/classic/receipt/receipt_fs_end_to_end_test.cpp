// A receipt of fiscal-storage items (FF46) with a weighed item and a marked one, closed by FF45,
// run by typed calls and again over JSON-RPC with named parameters.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "classic/rpc/invoke_classic_call.hpp"
#include "tests/classic/receipt/receipt_bench.hpp"

namespace vestra {
namespace receipt_fs_end_to_end_test {

using test::Bytes;
using test::concat;
using test::le;
using test::ReceiptBench;
using test::textField;

// Tag 1162 of a marked product: kind 444D, then the code's own bytes.
constexpr const char* kMarkingTlvHex = "8A 04 08 00 44 4D 04 60 0F 2A 31 32";
const Bytes kMarkingTlv{0x8A, 0x04, 0x08, 0x00, 0x44, 0x4D, 0x04, 0x60, 0x0F, 0x2A, 0x31, 0x32};
// Tag 2108, the measure of the weighed item: 11 (kilogram).
const Bytes kMeasureTlv{0x3C, 0x08, 0x01, 0x00, 0x0B};

constexpr std::int64_t kCheesePrice = 80000;      // per kilogram
constexpr std::int64_t kCigarettesPrice = 17500;  // per pack
constexpr std::int64_t kPaid = 80000;
// 0.75 kg of cheese and one pack.
constexpr std::int64_t kTotal = kCheesePrice * 3 / 4 + kCigarettesPrice;

// What the device holds after the receipt, however the calls reached the driver.
void expectClosedReceipt(const ReceiptBench& bench) {
    const sim::DeviceState s = bench.device.state();
    EXPECT_FALSE(s.receiptOpen);
    EXPECT_EQ(s.receiptFdNumber, 1u);
    EXPECT_EQ(s.cashInDrawer, static_cast<std::uint64_t>(kTotal));
    EXPECT_EQ(s.operationTlvs, (std::vector<Bytes>{kMeasureTlv, kMarkingTlv}));

    std::vector<Bytes> items;
    for (const auto& r : bench.device.requests()) {
        if (r.code == 0xFF46) items.push_back(r.data);
    }
    ASSERT_EQ(items.size(), 2u);
    // Type, quantity in millionths (6 bytes), price, sum not given, tax not given, tax mask,
    // department, payment type and item signs, the name.
    const Bytes cheese = concat({{1},
                                 le(750000, 6),
                                 le(kCheesePrice, 5),
                                 Bytes(10, 0xFF),
                                 {0x02, 1, 4, 1},
                                 textField("Сыр", 0)});
    const Bytes cigarettes = concat({{1},
                                     le(1000000, 6),
                                     le(kCigarettesPrice, 5),
                                     Bytes(10, 0xFF),
                                     {0x02, 1, 4, 1},
                                     textField("[М] Сигареты", 0)});
    EXPECT_EQ(items[0], cheese);
    EXPECT_EQ(items[1], cigarettes);
}

TEST(FsReceiptEndToEnd, WeighedAndMarkedItemsByTypedCalls) {
    ReceiptBench bench;
    classic_interface& ci = bench.ci;
    ci.Set_CheckType(0);
    ASSERT_EQ(ci.OpenCheck(), 0);

    ci.Set_CheckType(1);
    ci.Set_Summ1Enabled(false);
    ci.Set_TaxValueEnabled(false);
    ci.Set_Tax1(2);
    ci.Set_Department(1);
    ci.Set_PaymentTypeSign(4);
    ci.Set_PaymentItemSign(1);
    ci.Set_MeasureUnit(11);
    ci.Set_Quantity(0.75);
    ci.Set_Price(kCheesePrice);
    ci.Set_StringForPrinting("Сыр");
    ASSERT_EQ(ci.FNOperation(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_Tax1(), 2);

    ci.Set_TLVDataHex(kMarkingTlvHex);
    ASSERT_EQ(ci.FNSendTLVOperation(), 0) << ci.Get_ResultCodeDescription();
    ci.Set_MeasureUnit(0);
    ci.Set_Quantity(1);
    ci.Set_Price(kCigarettesPrice);
    ci.Set_StringForPrinting("Сигареты");
    ASSERT_EQ(ci.FNOperation(), 0) << ci.Get_ResultCodeDescription();

    ci.Set_Summ1(kPaid);
    ci.Set_TaxType(1);
    ci.Set_StringForPrinting("");
    ASSERT_EQ(ci.FNCloseCheckEx(), 0) << ci.Get_ResultCodeDescription();
    EXPECT_EQ(ci.Get_Change(), kPaid - kTotal);
    EXPECT_EQ(ci.Get_FiscalSignAsString(), "4294967295");
    expectClosedReceipt(bench);
}

// One JSON-RPC request with named parameters; the call must succeed.
boost::json::object call(classic_interface& ci, const char* method, boost::json::object params) {
    boost::json::object request{{"jsonrpc", "2.0"}, {"method", method}, {"id", 1}};
    if (!params.empty()) request["params"] = std::move(params);
    boost::json::value response;
    invoke_classic_call(&ci, request, response);
    const auto* result = response.as_object().if_contains("result");
    EXPECT_TRUE(result != nullptr && result->is_object()) << method << ": " << response;
    if (result == nullptr || !result->is_object()) return {};
    EXPECT_EQ(result->as_object().at("ResultCode").to_number<int>(), 0)
        << method << ": " << response;
    return result->as_object();
}

TEST(FsReceiptEndToEnd, TheSameReceiptOverJsonRpc) {
    ReceiptBench bench;
    classic_interface& ci = bench.ci;
    call(ci, "OpenCheck", {{"CheckType", 0}});
    // The binding takes flags as numbers.
    const boost::json::object item{
        {"CheckType", 1},  {"Summ1Enabled", 0},    {"TaxValueEnabled", 0}, {"Tax1", 2},
        {"Department", 1}, {"PaymentTypeSign", 4}, {"PaymentItemSign", 1}};
    boost::json::object cheese = item;
    cheese["MeasureUnit"] = 11;
    cheese["Quantity"] = 0.75;
    cheese["Price"] = kCheesePrice;
    cheese["StringForPrinting"] = "Сыр";
    const auto cheeseResult = call(ci, "FNOperation", cheese);
    // The answer lists what the call wrote; Tax1 reads as the caller's number again.
    EXPECT_EQ(cheeseResult.at("Tax1").to_number<int>(), 2);

    call(ci, "FNSendTLVOperation", {{"TLVDataHex", kMarkingTlvHex}});
    boost::json::object cigarettes = item;
    cigarettes["MeasureUnit"] = 0;
    cigarettes["Quantity"] = 1.0;
    cigarettes["Price"] = kCigarettesPrice;
    cigarettes["StringForPrinting"] = "Сигареты";
    call(ci, "FNOperation", cigarettes);

    const auto closed =
        call(ci, "FNCloseCheckEx", {{"Summ1", kPaid}, {"TaxType", 1}, {"StringForPrinting", ""}});
    EXPECT_EQ(closed.at("Change").to_number<std::int64_t>(), kPaid - kTotal);
    EXPECT_EQ(closed.at("FiscalSignAsString").as_string(), "4294967295");
    expectClosedReceipt(bench);
}

}  // namespace receipt_fs_end_to_end_test
}  // namespace vestra

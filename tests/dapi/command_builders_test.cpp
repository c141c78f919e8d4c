// Golden request bytes of every document kind, and the value checks of the check builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dapi/dapi_session.hpp"

namespace vestra::dapi::test {
namespace {

// The requests of a parsed document, or a failure with its parse answer.
struct Built {
    Call parse;
    std::vector<Bytes> requests;
};

// The password is fixed at 30, so the expected requests can spell it as 1E000000 whatever the
// default is. When parse fails, the request list stays empty and the parse answer carries the
// error text. The requests are copied out because the session ends with this function.
Built build(const std::string& literal, const std::string& input) {
    Session s(R"({"admin_password":30})");
    s.open(path(literal), input);
    Built b{s.parse(), {}};
    if (b.parse.code == 0) {
        for (std::size_t i = 0; i < s.count(); ++i) b.requests.push_back(s.request(i));
    }
    return b;
}

// Spaces in the texts only group the fields for the reader; they add no bytes.
std::vector<Bytes> hexList(std::initializer_list<const char*> texts) {
    std::vector<Bytes> list;
    for (const char* t : texts) list.push_back(hex(t));
    return list;
}

// Amounts are sent in hundredths and quantities in millionths, low byte first: price 89.9 is 8990
// (1E23), total 179.8 is 17980 (3C46), quantity 2 is 2000000 (80841E). Marking codes follow their
// item as FF67 requests, each with a length byte. The cashier's name is encoded in cp1251 for the
// 1E request but in cp866 for the FF0C one, and a ten-digit cashier_inn is padded with two spaces
// to twelve.
TEST(CommandBuilders, GoldenRequestsOfEveryKind) {
    struct Case {
        const char* literal;
        std::string input;
        std::vector<Bytes> requests;
    };
    const Case cases[] = {
        {"service/status", "",
         hexList({"FF 01 1E000000", "FF 39 1E000000", "FF 68 1E000000", "FF 04 1E000000",
                  "FF 03 1E000000"})},
        {"service/day/open", "{}", hexList({"E0 1E000000"})},
        {"service/day/open", R"({"cashier":"Иванов"})",
         hexList({"1E 1E000000 02 1E00 02 C8E2E0EDEEE2", "E0 1E000000"})},
        {"service/day/close", "{}", hexList({"41 1E000000"})},
        {"service/day/close", R"({"cashier":""})",
         hexList({"1E 1E000000 02 1E00 02", "41 1E000000"})},
        {"operation/check",
         R"({"operation_type":"out","tax_system_type":1,"cashier":"Иванов",)"
         R"("cashier_inn":"1234567890","items":[{"name":"Молоко","price":89.9,"quantity":2,)"
         R"("vat_type":3,"total":179.8,"vat_total":16.35,"item_code":{"codes":["AQID","AQI=","AQ=="]}}],)"
         R"("total_cash":100,"total_cashless":79.8,"vat3_sum":16.35})",
         hexList({
             "8D 1E000000 01",
             "FF 0C 1E000000 FD03 0600 88A2A0ADAEA2",
             "FF 0C 1E000000 B304 0C00 313233343536373839302020",
             "FF 46 1E000000 03 80841E000000 1E23000000 3C46000000 6306000000 05 01 04 01 "
             "CCEEEBEEEAEE",
             "FF 67 1E000000 03 010203",
             "FF 67 1E000000 02 0102",
             "FF 67 1E000000 01 01",
             "FF 45 1E000000 1027000000 2C1F000000 0000000000 0000000000 0000000000 0000000000 "
             "0000000000 0000000000 0000000000 0000000000 0000000000 0000000000 0000000000 "
             "0000000000 0000000000 0000000000 63 0000000000 0000000000 6306000000 0000000000 "
             "0000000000 0000000000 01",
         })},
        // No sums at all; an item without total and tax amount leaves them to the device.
        {"operation/check",
         R"({"operation_type":"in_return","tax_system_type":2,"items":[)"
         R"({"name":"A","price":1,"quantity":1.5,"fraction":{"numerator":1,"denominator":2}}]})",
         hexList({
             "8D 1E000000 02",
             "FF 46 1E000000 02 40420F000000 6400000000 FFFFFFFFFF FFFFFFFFFF 01 01 04 01 41",
             "FF 45 1E000000 0000000000 0000000000 0000000000 0000000000 0000000000 0000000000 "
             "0000000000 0000000000 0000000000 0000000000 0000000000 0000000000 0000000000 "
             "0000000000 0000000000 0000000000 63 0000000000 0000000000 0000000000 0000000000 "
             "0000000000 0000000000 02",
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.literal) + " " + c.input);
        const Built b = build(c.literal, c.input);
        ASSERT_EQ(b.parse.code, 0) << b.parse.text;
        // The loop below indexes both lists, so their lengths must agree first.
        ASSERT_EQ(b.requests.size(), c.requests.size());
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_EQ(bytesToHex(b.requests[i]), bytesToHex(c.requests[i])) << "request " << i;
        }
    }
}

// One-item check with `item` members and `doc` members added.
std::string check(const std::string& item, const std::string& doc = "", const char* type = "in") {
    // The pieces are joined as plain text, so `item` has to begin with a comma and `doc` has to
    // end with one; otherwise the JSON breaks and the case fails for the wrong reason.
    return std::string(R"({"operation_type":")") + type + R"(","tax_system_type":1,)" + doc +
           R"("items":[{"name":"A","price":1,"quantity":1)" + item + "}]}";
}

TEST(CommandBuilders, OperationTypesChooseCheckTypeAndOperation) {
    const struct {
        const char* type;
        std::uint8_t checkType, operation;
    } cases[] = {{"in", 0, 1}, {"in_return", 2, 2}, {"out", 1, 3}, {"out_return", 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const Built b = build("operation/check", check("", "", c.type));
        // With no text members there is one opening request (8D), one item (FF46) and one closing
        // request (FF45). A failed build would leave the list empty, so this also guards the
        // indexing below.
        ASSERT_EQ(b.requests.size(), 3u);
        EXPECT_EQ(b.requests[0].back(), c.checkType);
        // Two command bytes and four password bytes come first, which puts the operation at index
        // 6.
        EXPECT_EQ(b.requests[1][6], c.operation);
    }
}

// The offsets add up from the field widths: 7 bytes before the quantity, then 6 for it and 5 each
// for price, sum and tax amount. The largest price, 10995116277.75, is 2^40 - 1 hundredths and
// fills its five bytes. Halves round up, so a price of 0.005 becomes 1, as does a quantity of
// 0.0000005. A given total of 0 is sent as zeros, while a missing one is sent as FF bytes. A
// missing vat_type gives the same byte as vat_type 1.
TEST(CommandBuilders, ItemFieldsAndTheirBounds) {
    struct Case {
        std::string item;
        std::size_t offset;  // in the FF46 request
        const char* bytes;
    };
    // Offsets: quantity 7, price 13, sum 18, tax amount 23, tax rate 28.
    const Case cases[] = {
        {"", 28, "01"},
        {R"(,"vat_type":1)", 28, "01"},
        {R"(,"vat_type":2)", 28, "02"},
        {R"(,"vat_type":3)", 28, "05"},
        {R"(,"vat_type":4)", 28, "06"},
        {R"(,"vat_type":5)", 28, "03"},
        {R"(,"vat_type":6)", 28, "00"},
        {R"(,"price":10995116277.75)", 13, "FFFFFFFFFF"},
        {R"(,"price":0.005)", 13, "0100000000"},
        {R"(,"quantity":999999.999999)", 7, "FF0FA5D4E800"},
        {R"(,"quantity":0)", 7, "000000000000"},
        {R"(,"quantity":0.0000005)", 7, "010000000000"},
        {R"(,"total":0,"vat_total":0)", 18, "0000000000 0000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The JSON parser keeps the last of two equal keys, so a case's member replaces the
        // default one.
        const Built b = build("operation/check", check(c.item));
        ASSERT_EQ(b.parse.code, 0) << b.parse.text;
        const Bytes expected = hex(c.bytes);
        // The cases add no text members, so the item request directly follows the opening one.
        const Bytes& request = b.requests[1];
        ASSERT_GE(request.size(), c.offset + expected.size());
        EXPECT_EQ(bytesToHex(Bytes(request.begin() + c.offset,
                                   request.begin() + c.offset + expected.size())),
                  bytesToHex(expected));
    }
}

// The limits sit just past the accepted ones: 10995116277.76 is 2^40 hundredths and no longer fits
// five bytes. With several bad members only the first one checked is reported, and that order is
// not the JSON's: vat6_sum is reported before vat1_sum, and total_prepay before total_cash. The
// 344 letters decode to 86 * 3 = 258 bytes, more than the one-byte length of a marking code can
// state.
TEST(CommandBuilders, FailedChecksEndTheParseWithTheirText) {
    struct Case {
        std::string input;
        const char* description;
    };
    const Case cases[] = {
        {check(R"(,"vat_type":7)"), "invalid vat_type"},
        {check(R"(,"vat_type":0)"), "invalid vat_type"},
        {check(R"(,"quantity":1000000.5)"), "Invalid property item.quantity"},
        {check(R"(,"quantity":-0.5)"), "Invalid property item.quantity"},
        {check(R"(,"price":-0.01)"), "Invalid property item.price"},
        {check(R"(,"price":10995116277.76)"), "Invalid property item.price"},
        {check(R"(,"total":-1)"), "Invalid property (*item.total)"},
        {check(R"(,"vat_total":1e300)"), "Invalid property (*item.vat_total)"},
        // Checks run in order: quantity, tax amount, sum, price.
        {check(R"(,"quantity":-1,"price":-1)"), "Invalid property item.quantity"},
        {check(R"(,"vat_total":-1,"total":-1,"price":-1)"), "Invalid property (*item.vat_total)"},
        {check("", R"("vat1_sum":-1,"vat6_sum":-1,)"), "Invalid property *doc.vat6_sum"},
        {check("", R"("total_cash":-1,"total_prepay":-1,)"), "Invalid property *doc.total_prepay"},
        {check("", R"("total_cash":10995116277.76,)"), "Invalid property *doc.total_cash"},
        {check(R"(,"item_code":{"codes":["AQ ID"]})"),
         "attempt to decode a value not in base64 char set"},
        {check(R"(,"item_code":{"codes":[")" + std::string(344, 'A') + "\"]}"),
         "marking code: 258 bytes, the field takes at most 255"},
        {check(R"(,"name":"価格")"), "item.name: no cp1251 form"},
        {check("", R"("cashier":"価格",)"), "cashier: no cp1251 form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Built b = build("operation/check", c.input);
        EXPECT_EQ(b.parse.code, 4096);
        // The whole answer is compared, so any additional member or text in it would fail the
        // case.
        EXPECT_EQ(b.parse.text,
                  std::string(R"({"code":4096,"description":")") + c.description + "\"}");
    }
}

// The JSON names contact, place, address and cashier_inn, but the requests come in the builder's
// own order: cashier_inn, address, place, contact. Each holds a two-byte tag, a two-byte length
// and the text, low bytes first.
TEST(CommandBuilders, TextMembersBecomeTlvsInTheirOrder) {
    const Built b =
        build("operation/check",
              check("", R"("contact":"c","calculation_place":"p","calculation_address":"a",)"
                        R"("cashier_inn":"1234567890123",)"));
    ASSERT_EQ(b.parse.code, 0);
    // One opening request, four text members, one item and one closing request.
    ASSERT_EQ(b.requests.size(), 7u);
    // Thirteen digits go out whole with length 0D00; the padding to twelve neither cuts nor
    // extends them.
    EXPECT_EQ(bytesToHex(b.requests[1]),
              bytesToHex(hex("FF 0C 1E000000 B304 0D00 31323334353637383930313233")));
    EXPECT_EQ(bytesToHex(b.requests[2]), bytesToHex(hex("FF 0C 1E000000 F103 0100 61")));
    EXPECT_EQ(bytesToHex(b.requests[3]), bytesToHex(hex("FF 0C 1E000000 A304 0100 70")));
    EXPECT_EQ(bytesToHex(b.requests[4]), bytesToHex(hex("FF 0C 1E000000 F003 0100 63")));
}

TEST(CommandBuilders, LongItemNameIsCutToTheDeviceWidth) {
    const Built b = build("operation/check", check(R"(,"name":")" + std::string(200, 'N') + "\""));
    ASSERT_EQ(b.parse.code, 0);
    // The name is the last field and starts at offset 32: the tax rate at 28 is followed by three
    // more bytes. Of the 200 letters 128 remain.
    EXPECT_EQ(b.requests[1].size(), 32u + 128u);
}

}  // namespace
}  // namespace vestra::dapi::test

// The input readers: presence, JSON types, defaults and enumeration texts, with the texts the
// caller sees.
#include "dapi/input_readers.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <functional>
#include <string>

namespace vestra::dapi {
namespace {

namespace json = boost::json;

// The reader's failure text, or "" when it accepts the input.
template <class Reader>
std::string failure(Reader reader, const std::string& input) {
    // Parsing is inside the try block too, so malformed JSON in a test case shows up as an
    // unexpected text and does not end the test.
    try {
        reader(json::parse(input));
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The smallest item the check reader accepts: name, price and quantity.
const std::string kItem = R"({"name":"A","price":1,"quantity":1})";

// The extra members are pasted in as raw text after the items array, so they must begin with a
// comma.
std::string checkWith(const std::string& members, const std::string& item = kItem) {
    return R"({"operation_type":"in","tax_system_type":1,"items":[)" + item + "]" + members + "}";
}

// Members follow the same comma rule. Repeating a key overrides the earlier value, because the
// parser keeps the last duplicate; that is how one case turns the price into null.
std::string itemWith(const std::string& members) {
    return R"({"name":"A","price":1,"quantity":1)" + members + "}";
}

// Fixes the exact texts a caller gets. A missing required member gives "out of range", while a
// member that is present with the wrong type names the type problem. Null counts as present, so a
// null cashier is an error although the cashier may be left out. Unknown keys are ignored whatever
// they hold.
TEST(CheckReader, FailureTexts) {
    struct Case {
        std::string input;
        const char* text;
    };
    // Integers may be written as 1.0 but not 1.5. The range is that of a signed 64-bit integer:
    // -9223372036854775808 is accepted, while 9223372036854775808, one above the maximum, is "not
    // exact". Enumeration texts are matched exactly, so neither "IN" nor " in" passes.
    const Case cases[] = {
        {"[]", "not an object"},
        {checkWith(""), ""},
        {R"({"operation_type":"in","tax_system_type":1,"items":[]})", ""},
        {R"({"operation_type":"in","tax_system_type":1})", "out of range"},
        {R"({"tax_system_type":1,"items":[]})", "out of range"},
        {R"({"operation_type":"IN","tax_system_type":1,"items":[]})",
         "unable to convert IN to check_document_operation_type"},
        {R"({"operation_type":" in","tax_system_type":1,"items":[]})",
         "unable to convert  in to check_document_operation_type"},
        {R"({"operation_type":1,"tax_system_type":1,"items":[]})", "value is not a string"},
        {R"({"operation_type":"in","tax_system_type":1.0,"items":[]})", ""},
        {R"({"operation_type":"in","tax_system_type":1.5,"items":[]})", "not exact"},
        {R"({"operation_type":"in","tax_system_type":"1","items":[]})", "not a number"},
        {R"({"operation_type":"in","tax_system_type":9223372036854775808,"items":[]})",
         "not exact"},
        {R"({"operation_type":"in","tax_system_type":1e19,"items":[]})", "not exact"},
        {R"({"operation_type":"in","tax_system_type":-9223372036854775808,"items":[]})", ""},
        {R"({"operation_type":"in","tax_system_type":1,"items":{}})", "value is not an array"},
        {R"({"operation_type":"in","tax_system_type":1,"items":[1]})", "not an object"},
        {checkWith(R"(,"cashier":null)"), "value is not a string"},
        {checkWith(R"(,"customer":[])"), "not an object"},
        {checkWith(R"(,"customer":{"name":1})"), "value is not a string"},
        {checkWith(R"(,"total_cash":"1")"), "not a number"},
        {checkWith(R"(,"supplier_phones":["1",2])"), "value is not a string"},
        {checkWith(R"(,"supplier_phones":"1")"), "value is not an array"},
        {checkWith(R"(,"__meta__":{"save_tlv":"yes"})"), "value is not boolean"},
        {checkWith(R"(,"__meta__":{})"), ""},
        {checkWith(R"(,"additional_user_property":{"name":"n"})"), "out of range"},
        {checkWith(R"(,"operation_property":{"id":"1"})"), "not a number"},
        {checkWith(R"(,"industry_property":{"id":1})"), "value is not a string"},
        {checkWith(R"(,"vat5Sum":"ignored","comment":{})"), ""},
        {checkWith("", R"({"price":1,"quantity":1})"), "out of range"},
        {checkWith("", itemWith(R"(,"fraction":{"numerator":1})")), "out of range"},
        {checkWith("", itemWith(R"(,"fraction":2)")), "not an object"},
        {checkWith("", itemWith(R"(,"agent_info":{"payment_agent_phones":[true]})")),
         "value is not a string"},
        {checkWith("", itemWith(R"(,"item_code":{"codes":"AQID"})")), "value is not an array"},
        {checkWith("", itemWith(R"(,"price":null)")), "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(failure(document_from_json<check_document>, c.input), c.text);
    }
}

TEST(CheckReader, DefaultsAndValues) {
    const check_document plain = document_from_json<check_document>(json::parse(checkWith("")));
    ASSERT_EQ(plain.items.size(), 1u);
    // An item that leaves out these three members gets 4, 1 and 1.
    EXPECT_EQ(plain.items[0].payment_method_type, 4);
    EXPECT_EQ(plain.items[0].payment_attribute_type, 1);
    EXPECT_EQ(plain.items[0].vat_type, 1);
    EXPECT_DOUBLE_EQ(plain.items[0].price, 1.0);
    // An absent optional member stays unset, which differs from the empty cashier string read
    // below.
    EXPECT_FALSE(plain.cashier.has_value());
    EXPECT_FALSE(plain.vat5_sum.has_value());

    const check_document full = document_from_json<check_document>(json::parse(
        checkWith(R"(,"cashier":"","vat5_sum":2.5,"operation_property":{"id":7})",
                  itemWith(R"(,"payment_method_type":1,"vat_type":6,"item_code":{"codes":[]})"))));
    EXPECT_EQ(full.cashier, std::string());
    EXPECT_EQ(full.vat5_sum, 2.5);
    EXPECT_EQ(full.operation_property->id, 7);
    EXPECT_EQ(full.items[0].payment_method_type, 1);
    EXPECT_EQ(full.items[0].vat_type, 6);
    // An empty codes array is kept as a present but empty list.
    EXPECT_TRUE(full.items[0].item_code->codes->empty());

    // Covers the four texts a check accepts as its operation type. The inputs also use tax system
    // 0, which the reader lets through.
    for (const auto& [text, value] :
         {std::pair{"in", check_document_operation_type::in},
          std::pair{"in_return", check_document_operation_type::in_return},
          std::pair{"out", check_document_operation_type::out},
          std::pair{"out_return", check_document_operation_type::out_return}}) {
        const check_document d = document_from_json<check_document>(json::parse(
            std::string(R"({"operation_type":")") + text + R"(","tax_system_type":0,"items":[]})"));
        EXPECT_EQ(d.operation_type, value) << text;
    }
}

// Members without the enclosing braces, so that each case can put its own type and extra members
// around them. It has neither a leading nor a trailing comma.
const std::string kRegistration =
    R"("user_name":"U","user_inn":"1","tax_systems":1,"rnm":"2","cashier":"C","ofd_inn":"3")";

TEST(OtherReaders, RegistrationCorrectionAndDay) {
    struct Case {
        // The readers return different document types; wrapping each in a lambda that drops the
        // result gives them one signature, so a single table can hold them all.
        std::function<void(const json::value&)> reader;
        std::string input;
        const char* text;
    };
    const auto registration = [](const json::value& v) {
        document_from_json<registration_document>(v);
    };
    const auto correction = [](const json::value& v) {
        document_from_json<correction_document>(v);
    };
    const auto day = [](const json::value& v) { document_from_json<day_document>(v); };
    // Left open, without a closing brace: each case adds the remaining members and closes the
    // object.
    const std::string correctionHead =
        R"({"correction_type":0,"operation_type":1,"correction_reason_document":{"date":"d"})";
    // A correction's operation_type is a number, so "in", which is valid for a check, gives "not a
    // number" here. The reason document is required and must have a date. A day document needs no
    // members, but it must be an object, and a cashier that is given must be a string.
    const Case cases[] = {
        {registration, R"({"type":"reg_report",)" + kRegistration + "}", ""},
        {registration, R"({"type":"registration",)" + kRegistration + "}",
         "unable to convert registration to registration_document_type"},
        {registration, R"({"type":"reg_report","user_name":"U"})", "out of range"},
        {registration, R"({"type":"reg_report","bso_flag":1,)" + kRegistration + "}",
         "value is not boolean"},
        {correction, correctionHead + R"(,"items":[],"tax_system_type":1})", ""},
        {correction, correctionHead + R"(,"items":[]})", "out of range"},
        // An item is read before the missing tax system is noticed.
        {correction, correctionHead + R"(,"items":[{"price":1}]})", "out of range"},
        {correction, correctionHead + R"(,"items":[5]})", "not an object"},
        {correction, R"({"correction_type":0,"operation_type":"in"})", "not a number"},
        {correction, R"({"correction_type":0,"operation_type":1})", "out of range"},
        {correction, R"({"correction_type":0,"operation_type":1,"correction_reason_document":"d"})",
         "not an object"},
        {correction, R"({"correction_type":0,"operation_type":1,"correction_reason_document":{}})",
         "out of range"},
        {day, "{}", ""},
        {day, R"({"cashier":""})", ""},
        {day, R"({"cashier":5})", "value is not a string"},
        {day, "5", "not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(failure(c.reader, c.input), c.text);
    }
}

TEST(OtherReaders, DefaultsAndTheCorrectionsOwnKeys) {
    const auto r = document_from_json<registration_document>(
        json::parse(R"({"type":"reg_report_new_fs",)" + kRegistration + "}"));
    EXPECT_EQ(r.type, registration_document_type::reg_report_new_fs);
    // The version is 4 when the input has none; the next document shows that a given value
    // replaces it.
    EXPECT_EQ(r.ffd_version, 4);
    const auto r2 = document_from_json<registration_document>(
        json::parse(R"({"type":"reg_report","ffd_version":2,)" + kRegistration + "}"));
    EXPECT_EQ(r2.ffd_version, 2);

    // Ends with a comma, so the member under test can be added straight after it.
    const std::string head = R"({"correction_type":0,"operation_type":1,"items":[],)"
                             R"("correction_reason_document":{"date":"d"},"tax_system_type":1,)";
    // A correction reads vat5Sum and ignores vat5_sum, the reverse of the check reader. Sharing
    // one key name between the two would change which inputs are picked up, and since unknown keys
    // are ignored the sum would be lost without an error.
    EXPECT_FALSE(document_from_json<correction_document>(json::parse(head + R"("vat5_sum":1.5})"))
                     .vat5Sum.has_value());
    EXPECT_EQ(
        document_from_json<correction_document>(json::parse(head + R"("vat5Sum":1.5})")).vat5Sum,
        1.5);
}

}  // namespace
}  // namespace vestra::dapi

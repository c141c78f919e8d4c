// Whole documents through the C interface against golden device replies, with the result JSON
// compared whole (TZ is pinned: device dates are Moscow local times, results are UTC).
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "messages/message_catalogue.hpp"
#include "tests/dapi/dapi_session.hpp"

namespace vestra::dapi::test {
namespace {

// A document JSON split into its two times and the rest, with the times checked for form.
struct Record {
    std::string created, modified, rest;
};

// Cuts the two times out and puts "T" in their place, so the rest can be compared as a fixed
// string. Text of any other form comes back whole in rest with both times empty, which callers
// notice as an empty created.
Record split(const std::string& text) {
    // Static, so the pattern is compiled once. Groups 2 and 4 are the times; 1, 3 and 5 are the
    // text around them.
    static const std::regex form(
        R"(^(\{"status":"[a-z]+","error":.*,"created":")(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(","modified":")(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(",.*\})$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return {"", "", text};
    return {m[2], m[4], std::string(m[1]) + "T" + std::string(m[3]) + "T" + std::string(m[5])};
}

// Runs a document that is expected to succeed and returns its JSON with the times masked. The
// EXPECT checks do not stop it, so after a failure the returned text is still compared by the
// caller and shows what went wrong.
std::string runDocument(const std::string& literal, const std::string& input,
                        const std::vector<Bytes>& replies) {
    Session s;
    s.open(path(literal), input);
    const Call parse = s.parse();
    EXPECT_EQ(parse.code, 0) << parse.text;
    EXPECT_EQ(s.count(), replies.size());
    // The double bound keeps a wrong command count from indexing past the replies; the mismatch
    // has already been reported.
    for (std::size_t i = 0; i < replies.size() && i < s.count(); ++i) {
        const Call in = s.input(i, replies[i]);
        EXPECT_EQ(in.code, 0) << "reply " << i << ": " << in.text;
    }
    const Call result = s.result();
    EXPECT_EQ(result.code, 0);
    const Record r = split(result.text);
    EXPECT_EQ(r.created, r.modified);
    EXPECT_FALSE(r.created.empty()) << result.text;
    return r.rest;
}

// In command order. The next test replaces entries 2 and 3 by position, so reordering these would
// break it.
const std::vector<Bytes> kStatusReplies = {
    hex("FF 01 00 03 00 00 01 00 18 03 01 09 0F 39393939303738393030303132333435 2A 00 00 00"),
    hex("FF 39 00 21 01 05 00 10 00 00 00 18 03 01 08 00"),
    hex("FF 68 00 01 02 00 07 00 00 00 18 02 1D 0C 1E 0A"),
    hex("FF 04 00 666E20762E322E30206275696C643132 01"),
    hex("FF 03 00 19 0C 1F 10 01"),
};

// Device times are three hours ahead of the result: 18 03 01 09 0F is 2024-03-01 09:15 and comes
// out as 06:15, and the end-of-life date 2025-12-31 becomes 21:00 on the day before. The exchange
// flags byte 0x21 has bits 0 and 5 set, giving the two true values among the six flags.
TEST(DocumentsEndToEnd, StatusDocument) {
    EXPECT_EQ(
        runDocument("service/status", "", kStatusReplies),
        R"({"status":"done","error":null,"created":"T","modified":"T","input":null,"result":{)"
        R"("fs_status":{"phase_of_life":3,"current_document":0,"day_opened":true,)"
        R"("warning_flags":0,"datetime":"2024-03-01T06:15:00","serial_number":"9999078900012345",)"
        R"("last_document_number":42},)"
        R"("fs_end_of_life":{"date":"2025-12-30T21:00:00"},)"
        R"("fs_version":{"text":"fn v.2.0 build12","type":"production"},)"
        R"("fs_ofd_exchange_status":{"transport_connection_established":true,)"
        R"("message_for_ofd":false,"waiting_for_ofd_response":false,"command_from_ofd":false,)"
        R"("ofd_exchange_settings_changed":false,"waiting_for_command_response":true,)"
        R"("reading_message_state":true,"messages_for_ofd":5,"first_enqueued_document_number":16,)"
        R"("first_enqueued_document_datetime":"2024-03-01T05:00:00"},)"
        R"("fs_km_exchange_status":{"state":"read_started","notifications_in_queue":2,)"
        R"("current_notification_number":7,"current_notification_datetime":"2024-02-29T09:30:00",)"
        R"("notification_storage_fill_percent":10}}})");
}

TEST(DocumentsEndToEnd, StatusOfADebugStorageAndAnUnknownExchangeState) {
    std::vector<Bytes> replies = kStatusReplies;
    // State 7 has no name, so the result shows the bare number in place of a string such as
    // "read_started".
    replies[2] = hex("FF 68 00 07 00 00 00 00 00 00 18 01 01 00 00 00");
    // The text is unchanged; the last byte, 00 here and 01 in the shared replies, selects "debug"
    // or "production".
    replies[3] = hex("FF 04 00 666E20762E322E30206275696C643132 00");
    const std::string rest = runDocument("service/status", "", replies);
    EXPECT_NE(rest.find(R"("fs_version":{"text":"fn v.2.0 build12","type":"debug"})"),
              std::string::npos);
    EXPECT_NE(rest.find(R"("fs_km_exchange_status":{"state":7,)"), std::string::npos) << rest;
}

TEST(DocumentsEndToEnd, CheckDocument) {
    const std::string input =
        R"({"operation_type":"in","tax_system_type":1,"cashier":"Иванов",)"
        R"("items":[)"
        R"({"name":"Молоко","price":89.9,"quantity":2,"vat_type":3,"total":179.8,"vat_total":16.35,)"
        R"("item_code":{"codes":["AQIDBAUG"]}},)"
        R"({"name":"Хлеб","price":45,"quantity":1,"vat_type":2}],)"
        R"("total_cash":200,"total_cashless":24.8,"vat3_sum":16.35,"vat2_sum":4.09})";
    // One reply for each command: open, TLV, first item, its marking code, second item, close. The
    // first item alone has codes, hence the single FF 67.
    const std::vector<Bytes> replies = {
        hex("8D 00 1E"),
        hex("FF 0C 00"),
        hex("FF 46 00"),
        hex("FF 67 00 00 01 02"),
        hex("FF 46 00"),
        // Change 123.45, document 77, fiscal sign bytes 01 02 03 04.
        hex("FF 45 00 39 30 00 00 00 4D 00 00 00 01 02 03 04"),
    };
    EXPECT_EQ(runDocument("operation/check", input, replies),
              R"({"status":"done","error":null,"created":"T","modified":"T","input":null,)"
              R"("result":{"number":0,"fp":"AQIDBA==","datetime":"","tlv":null,"rounding":null,)"
              R"("change":1.2345E2}})");
}

TEST(DocumentsEndToEnd, DayDocumentsCarryTheInitialResult) {
    // Day results keep their starting values, since these replies bring nothing beyond the
    // operator number.
    const std::string expected =
        R"({"status":"done","error":null,"created":"T","modified":"T","input":null,)"
        R"("result":{"number":0,"fp":"","datetime":"","tlv":null,"day_number":0}})";
    // With a cashier the opening takes two commands, 1E and then E0. The closing below has no
    // cashier and takes one.
    EXPECT_EQ(
        runDocument("service/day/open", R"({"cashier":"Петров"})", {hex("1E 00"), hex("E0 00 1E")}),
        expected);
    EXPECT_EQ(runDocument("service/day/close", "{}", {hex("41 00 1E")}), expected);
}

// Fixes how the change is written: five bytes, low byte first, count hundredths and are printed as
// a decimal mantissa with an exponent. 88 13 is 0x1388 = 5000, or 50.00, printed as 5E1; five FF
// bytes are 1099511627775 hundredths, and all thirteen digits survive.
TEST(DocumentsEndToEnd, ChangeNumberForms) {
    struct Case {
        const char* change;
        const char* text;
    };
    const Case cases[] = {
        {"00 00 00 00 00", "0E0"},
        {"88 13 00 00 00", "5E1"},
        {"39 30 00 00 00", "1.2345E2"},
        {"01 00 00 00 00", "1E-2"},
        {"FF FF FF FF FF", "1.099511627775E10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // An empty items list leaves two commands, open and close, so each case needs just two
        // replies.
        const std::string rest = runDocument(
            "operation/check", R"({"operation_type":"in","tax_system_type":1,"items":[]})",
            {hex("8D 00 1E"),
             hex((std::string("FF 45 00 ") + c.change + " 00 00 00 00 FF FF FF FF").c_str())});
        EXPECT_NE(rest.find(std::string(R"("fp":"/////w==",)")), std::string::npos) << rest;
        // The closing braces belong to the pattern: they mark the end of the number, so extra
        // digits would not match.
        EXPECT_NE(rest.find(std::string(R"("change":)") + c.text + "}}"), std::string::npos)
            << rest;
    }
}

TEST(DocumentsEndToEnd, RefusedRepliesNameTheCommandAndTheError) {
    struct Case {
        const char* literal;
        const char* input;
        std::size_t index;
        const char* reply;
        std::string description;
    };
    // Error texts depend on the language, so the expected ones are taken from the same catalogue
    // and not written out.
    const int lang = getLanguage();
    // Error -11 stands for a reply that echoes another command than the one sent, and the
    // description names the sent one: FF 02 in answer to FF 01 is reported as 0xff01. A positive
    // number is the device's own result byte, such as 4E = 78.
    const Case cases[] = {
        {"service/status", "", 0, "FF 02 00",
         std::string("Command 0xff01 execution failed with error -11:") + errorText(-11, lang)},
        {"service/status", "", 4, "FF 03 02",
         std::string("Command 0xff03 execution failed with error 2:") + errorText(2, lang)},
        {"service/day/open", "{}", 0, "41 00 1E",
         std::string("Command 0xe0 execution failed with error -11:") + errorText(-11, lang)},
        {"operation/check", R"({"operation_type":"in","tax_system_type":1,"items":[]})", 0, "8D 4E",
         std::string("Command 0x8d execution failed with error 78:") + errorText(78, lang)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Session s;
        s.open(path(c.literal), c.input);
        ASSERT_EQ(s.parse().code, 0);
        const Call in = s.input(c.index, hex(c.reply));
        EXPECT_EQ(in.code, 8);
        EXPECT_EQ(in.text, R"({"code":8,"description":")" + c.description + "\"}");
        // The error given to the caller on input must come back word for word in the document's
        // result.
        const Record r = split(s.result().text);
        EXPECT_EQ(r.rest, R"({"status":"error","error":{"code":8,"description":")" + c.description +
                              R"("},"created":"T","modified":"T","input":null,"result":null})");
    }
}

TEST(DocumentsEndToEnd, TrailingReplyBytesAreIgnored) {
    Session s;
    s.open(path("service/day/close"), "{}");
    ASSERT_EQ(s.parse().code, 0);
    EXPECT_EQ(s.input(0, hex("41 00 1E 01 02 03")).code, 0);
    EXPECT_EQ(s.result().code, 0);
}

TEST(DocumentsEndToEnd, CreatedIsTheCurrentUtcTime) {
    Session s;
    s.open(path("service/day/close"), "{}");
    s.parse();
    s.input(0, hex("41 00 1E"));
    // Taken after the document was opened, so created may be slightly earlier; the absolute
    // difference below allows five seconds either way.
    const auto before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const Record r = split(s.result().text);
    // Zeroed because strptime sets just the fields named in its format.
    std::tm tm{};
    ASSERT_NE(strptime(r.created.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr);
    // timegm reads the fields as UTC; mktime would apply the local zone and shift the value by its
    // offset.
    const std::time_t created = timegm(&tm);
    EXPECT_LE(std::abs(static_cast<long>(created - before)), 5L) << r.created;
}

}  // namespace
}  // namespace vestra::dapi::test

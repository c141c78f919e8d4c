/*
 * Checks how JSON values become property values and back. Most cases go through whole calls:
 * run_set_cases makes an interface, answer_of sends Set_ with one value, then Get_ reads the
 * property, so a row shows both the answer and what was stored. The base64 and text helpers are
 * also called directly, and the last test checks the property and method tables.
 */
#include "classic/rpc/json_conversions.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>

#include "classic/classic_interface.hpp"
#include "classic/rpc/classic_rpc_tables.hpp"
#include "classic/rpc/invoke_classic_call.hpp"

namespace {

// Sets `property` from the JSON text `value` and answers what the call answered ("null" for a
// stored value, else the error's message) and what reading the property gives afterwards.
struct set_case {
    // The bare name; run_set_cases puts Set_ and Get_ before it.
    const char* property;
    // Put between brackets as the sole parameter, so a string needs its own quotes.
    const char* value;
    const char* answer;
    // Serialised JSON: strings keep their quotes and a double reads like 2E0.
    const char* read_back;
};

std::string answer_of(vestra::classic_interface& ci, const std::string& method,
                      const char* params) {
    boost::json::object request{{"jsonrpc", "2.0"}, {"method", method}};
    // A null pointer leaves params out altogether, which is not the same as sending JSON null.
    if (params != nullptr) request["params"] = boost::json::parse(params);
    boost::json::value response;
    vestra::invoke_classic_call(&ci, request, response);
    const auto& object = response.as_object();
    if (const auto* result = object.if_contains("result")) return boost::json::serialize(*result);
    // The message comes back raw, without quotes, unlike a result. at() throws when the response
    // has neither member, which fails the test.
    return std::string(object.at("error").at("message").as_string());
}

void run_set_cases(const std::vector<set_case>& cases) {
    for (const auto& c : cases) {
        // New for each case, so after a refused write the read shows the default, such as 0 or
        // "Local", not a value left by the row above.
        vestra::classic_interface ci("conversions");
        const std::string params = std::string("[") + c.value + "]";
        EXPECT_EQ(answer_of(ci, std::string("Set_") + c.property, params.c_str()), c.answer)
            << c.property << " <- " << c.value;
        EXPECT_EQ(answer_of(ci, std::string("Get_") + c.property, nullptr), c.read_back)
            << c.property << " <- " << c.value;
    }
}

// Whole numbers are read as int64, then cut to the property's width. In Department 4294967295
// becomes -1 and 4294967296 becomes 0, while DocumentNumber is unsigned and turns -1 into
// 4294967295. CheckSum reads back as unsigned 64-bit, yet 18446744073709551615 is refused because
// it does not fit int64.
TEST(JsonConversions, NumbersAndFlags) {
    // The written form decides the kind: 2.0 and 1e3 parse as doubles and are no int64, and 2 is
    // no double for Quantity. A flag tests the full number for zero, so 4294967296 makes CutType
    // true though its low 32 bits are 0.
    run_set_cases({
        {"Department", "4294967295", "null", "-1"},
        {"Department", "2147483648", "null", "-2147483648"},
        {"Department", "4294967296", "null", "0"},
        {"Department", "-2147483649", "null", "2147483647"},
        {"Department", "2.0", "not an int64", "0"},
        {"Department", "1e3", "not an int64", "0"},
        {"Department", "null", "not an int64", "0"},
        {"DocumentNumber", "-1", "null", "4294967295"},
        {"DocumentNumber", "4294967297", "null", "1"},
        {"Summ1", "9223372036854775807", "null", "9223372036854775807"},
        {"Summ1", "-9223372036854775808", "null", "-9223372036854775808"},
        {"Summ1", "9223372036854775808", "not an int64", "0"},
        {"CheckSum", "-1", "null", "18446744073709551615"},
        {"CheckSum", "18446744073709551615", "not an int64", "0"},
        {"CutType", "1", "null", "true"},
        {"CutType", "4294967296", "null", "true"},
        {"CutType", "true", "not an int64", "false"},
        {"CutType", "\"1\"", "not an int64", "false"},
        {"DelayOnDisconnect", "4294967296", "null", "0"},
        {"DelayOnDisconnect", "1", "null", "1"},
        {"Quantity", "2", "not a double", "0E0"},
        {"Quantity", "2e0", "null", "2E0"},
        {"Quantity", "-0.5", "null", "-5E-1"},
    });
}

TEST(JsonConversions, TextsBytesAndEnumerations) {
    // Text ends at the first NUL. In base64 the padding may be missing, but a lone last character
    // holds only six bits, too few for a byte, so "Q" and "QUJDR" fail. ConnectionType takes an
    // exact name or an int64 cut to 32 bits: 4294967302 - 4294967296 = 6, which is Tcp.
    run_set_cases({
        {"INN", R"("AB\u0000CD")", "null", R"("AB")"},
        {"INN", "5", "not a string", R"("")"},
        {"INN", "null", "not a string", R"("")"},
        {"BlockData", R"("QQ==")", "null", R"("QQ==")"},
        {"BlockData", R"("QQ")", "null", R"("QQ==")"},
        {"BlockData", R"("QQ=")", "null", R"("QQ==")"},
        {"BlockData", R"("QUI")", "null", R"("QUI=")"},
        {"BlockData", R"("QUJD==")", "null", R"("QUI=")"},
        {"BlockData", R"("====")", "null", R"("")"},
        {"BlockData", R"("")", "null", R"("")"},
        {"BlockData", R"("Q")", "attempt to decode a value not in base64 char set", R"("")"},
        {"BlockData", R"("QUJDR")", "attempt to decode a value not in base64 char set", R"("")"},
        {"BlockData", R"("QU I=")", "attempt to decode a value not in base64 char set", R"("")"},
        {"BlockData", R"("QQ==\n")", "attempt to decode a value not in base64 char set", R"("")"},
        {"BlockData", R"("QQ-_")", "attempt to decode a value not in base64 char set", R"("")"},
        {"BlockData", "5", "not a string", R"("")"},
        {"ConnectionType", R"("Tcp")", "null", R"("Tcp")"},
        {"ConnectionType", "6", "null", R"("Tcp")"},
        {"ConnectionType", "4294967302", "null", R"("Tcp")"},
        {"ConnectionType", R"("tcp")", "Invalid params", R"("Local")"},
        {"ConnectionType", R"(" Tcp")", "Invalid params", R"("Local")"},
        {"ConnectionType", R"("")", "Invalid params", R"("Local")"},
        {"ConnectionType", "6.0", "not a string", R"("Local")"},
        {"ConnectionType", "true", "not a string", R"("Local")"},
        {"ConnectionType", "18446744073709551615", "not a string", R"("Local")"},
        {"LDConnectionType", R"("ServerTcp")", "null", R"("ServerTcp")"},
        {"CodePage", R"("CODE_PAGE_TURKMEN_UNICODE")", "null", R"("CODE_PAGE_TURKMEN_UNICODE")"},
        {"BarcodeAlignment", "7", "null", "7"},
    });
}

TEST(JsonConversions, Base64RoundTripsEveryLength) {
    // Covers empty input and every remainder of the length by three, on which the padding depends.
    for (std::size_t n = 0; n < 40; ++n) {
        vestra::ClassicBytes bytes(n);
        // The cast wraps modulo 256, giving 250, 31, 68 and so on, so the bytes reach beyond
        // ASCII.
        for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 250);
        const auto text = vestra::bytes_to_base64(bytes);
        EXPECT_EQ(text.as_string().size() % 4, 0u);
        EXPECT_EQ(vestra::base64_to_bytes(text), bytes) << n;
    }
}

TEST(JsonConversions, TextThatIsNotUtf8RoundTripsAsValidUtf8) {
    const std::string raw = "A\xC0\xFF\x80z\xD0\x96";  // two invalid bytes, a stray tail, then Ж
    const auto json = vestra::text_to_json(raw);
    // Each byte that is not valid UTF-8 becomes the code point 0xF700 plus the byte: C0 gives
    // U+F7C0, written EF 9F 80. The valid pair D0 96 passes as it is.
    EXPECT_EQ(std::string(json.as_string()), "A\xEF\x9F\x80\xEF\x9F\xBF\xEF\x9E\x80z\xD0\x96");
    EXPECT_EQ(vestra::text_from_json(json), raw);
    // With an error code, parse reports bad text instead of throwing.
    boost::system::error_code ec;
    boost::json::parse(boost::json::serialize(json), ec);  // the parser checks UTF-8
    EXPECT_FALSE(ec);
}

TEST(ClassicRpcTables, EveryRowFoundByItsExactName) {
    // Exact counts: adding or removing a row means changing them here.
    EXPECT_EQ(vestra::classic_methods().size(), 390u);
    EXPECT_EQ(vestra::classic_properties().size(), 749u);
    std::size_t settable = 0;
    for (const auto& row : vestra::classic_properties()) {
        EXPECT_EQ(vestra::find_classic_property(row.name), &row);
        EXPECT_FALSE(vestra::find_classic_method(row.name)) << row.name;
        // The comparison adds 1 for a row with a setter and 0 for a read-only one.
        settable += row.set != nullptr;
    }
    EXPECT_EQ(settable, 558u);
    for (const auto& row : vestra::classic_methods()) {
        EXPECT_EQ(vestra::find_classic_method(row.name), &row);
        const std::string_view name(row.name);
        // These prefixes mark property calls in JSON-RPC, so a method name must not begin with
        // one.
        EXPECT_FALSE(name.starts_with("Get_") || name.starts_with("Set_")) << name;
    }
}

}  // namespace

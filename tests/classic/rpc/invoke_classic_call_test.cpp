/*
 * Checks the JSON-RPC entry to the classic interface against exact answer texts. A request is
 * parsed and passed to invoke_classic_call together with an interface, and the serialised response
 * is compared character by character, so member order and number format count too. Rows of one
 * table share an interface, and several check with a Get_ what an earlier Set_ or a refused call
 * left there. Further tests cover may_reach_device, which is given the message alone, and the
 * helpers that find non-finite numbers and turn them into null.
 */
#include "classic/rpc/invoke_classic_call.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cmath>
#include <limits>
#include <string>

#include "classic/classic_interface.hpp"
#include "classic/rpc/json_finite.hpp"

namespace {

// Both pointers are borrowed: the texts must outlive the run, which string literals do, and so
// does the local string in NumbersBeyondTheDoubleRange.
struct golden_row {
    const char* request;
    const char* response;
};

std::string call(vestra::classic_interface& ci, const std::string& request_text) {
    // parse throws on text that is not JSON, so the requests must be well formed; only their
    // content may be invalid.
    const boost::json::value request = boost::json::parse(request_text);
    boost::json::value response;
    vestra::invoke_classic_call(&ci, request, response);
    return boost::json::serialize(response);
}

// Each table runs in order on one interface, so a row sees what the rows before it set.
void run_golden(const std::vector<golden_row>& rows) {
    // A new interface for each table, so its first reads see the defaults, such as 0 for Summ1.
    vestra::classic_interface ci("golden");
    for (const auto& row : rows) {
        EXPECT_EQ(call(ci, row.request), row.response) << row.request;
    }
}

// A request that is no object, or lacks the string "2.0" or a method, is answered with -32600 and
// without its id, even where it had one. A method that is no string gets past that check: the code
// is -32603 and id 4 comes back. An absent id leaves the answer without one, while a null id is
// echoed as null.
TEST(InvokeClassicCall, RequestChecksAndIds) {
    run_golden({
        {R"({"jsonrpc":"2.0","method":"Get_Summ1","id":7})",
         R"({"jsonrpc":"2.0","result":0,"id":7})"},
        {R"({"jsonrpc":"2.0","method":"Get_Summ1"})", R"({"jsonrpc":"2.0","result":0})"},
        {R"({"id":null,"method":"Get_Summ1","jsonrpc":"2.0"})",
         R"({"jsonrpc":"2.0","result":0,"id":null})"},
        {R"({"jsonrpc":"2.0","method":"Get_Summ1","id":{"a":[1]}})",
         R"({"jsonrpc":"2.0","result":0,"id":{"a":[1]}})"},
        {R"({"method":"Get_Summ1","id":3})",
         R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"jsonrpc":2.0,"method":"Get_Summ1","id":3})",
         R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"jsonrpc":"2.0","id":3})",
         R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"(5)", R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"([])", R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"jsonrpc":"2.0","method":5,"id":4})",
         R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"not a string"},"id":4})"},
    });
}

// Row order matters. Summ10 is set to 25 and Summ1 still reads 0, so names match whole, not by
// prefix. Department goes to 2, then 3, and the last row still reads 3 after the refused writes.
TEST(InvokeClassicCall, PropertyNamesAndSetShapes) {
    // A setter takes one value, as [2] or {"value":3}; a second value, another key or a bare 2
    // gives -32602. ECRMode can be read but not set: with [1] the answer is -32601, yet without
    // params it is -32602, so the shape is judged first. A getter ignores its params.
    run_golden({
        {R"({"jsonrpc":"2.0","method":"Set_Summ10","params":[25]})",
         R"({"jsonrpc":"2.0","result":null})"},
        {R"({"jsonrpc":"2.0","method":"Get_Summ1"})", R"({"jsonrpc":"2.0","result":0})"},
        {R"({"jsonrpc":"2.0","method":"Get_Summ10"})", R"({"jsonrpc":"2.0","result":25})"},
        {R"({"jsonrpc":"2.0","method":"Get_Summ"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","method":"Get_"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","method":"get_Summ1"})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","method":"Get_ECRMode","params":"nonsense"})",
         R"({"jsonrpc":"2.0","result":0})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":[2]})",
         R"({"jsonrpc":"2.0","result":null})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":{"value":3}})",
         R"({"jsonrpc":"2.0","result":null})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":3})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":[2,1]})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":{"value":2,"x":1}})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":{"Value":2}})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":2})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department"})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_ECRMode","params":[1]})",
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_ECRMode"})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":["1"]})",
         R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"not an int64"}})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":3})"},
    });
}

TEST(InvokeClassicCall, MethodParameterShapes) {
    vestra::classic_interface ci("beep");
    // Kept as the yardstick for the next two calls, so the test need not name the driver's code:
    // leaving params out, sending [] and sending {} must all answer alike.
    const std::string plain = call(ci, R"({"jsonrpc":"2.0","method":"Beep","id":1})");
    // Without a device Beep fails with the driver's code: a result, not a JSON-RPC error.
    ASSERT_TRUE(plain.starts_with(R"({"jsonrpc":"2.0","result":)")) << plain;
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"Beep","params":[],"id":1})"), plain);
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"Beep","params":{},"id":1})"), plain);
    const char* invalid_params =
        R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"},"id":1})";
    // A positional value is refused, and null does not count as leaving params out. The id stays
    // in these errors, unlike in an Invalid Request answer.
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"Beep","params":[1],"id":1})"), invalid_params);
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"Beep","params":null,"id":1})"),
              invalid_params);
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"beep","id":1})"),
              R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":1})");
    // An unbuilt method answers -12, not an error.
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"AddLD"})"),
              R"({"jsonrpc":"2.0","result":-12})");
    // Depends on the AddLD call just before: its -12 left this text in the property.
    EXPECT_EQ(call(ci, R"({"jsonrpc":"2.0","method":"Get_ResultCodeDescription"})"),
              R"({"jsonrpc":"2.0","result":"Not supported"})");
}

TEST(InvokeClassicCall, NamedParameters) {
    // Names are checked before the first write: Department comes first with 9 and yet stays 0.
    // ECRMode has no setter, so as a parameter it is refused like an unknown name. Values are
    // converted only while writing, member by member, which is why the bad 1.5 for Summ1 comes too
    // late to keep Department from becoming 9.
    run_golden({
        // Unknown name: nothing set, method not run.
        {R"({"jsonrpc":"2.0","method":"AddLD","params":{"Department":9,"NoSuchThing":1}})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":0})"},
        {R"({"jsonrpc":"2.0","method":"AddLD","params":{"Department":9,"ECRMode":1}})",
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params"}})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":0})"},
        // A wrong kind in the second member: the first stays set, the method does not run.
        {R"({"jsonrpc":"2.0","method":"AddLD","params":{"Department":9,"Summ1":1.5}})",
         R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"not an int64"}})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":9})"},
        // The method ran: the properties it wrote, sorted by name; a code the driver made has
        // its own text in ErrorDescription too.
        {R"({"jsonrpc":"2.0","method":"AddLD","params":{"Department":4},"id":"x"})",
         R"({"jsonrpc":"2.0","result":{"Connected":false,"ErrorDescription":"Not supported","ResultCode":-12,"ResultCodeDescription":"Not supported"},"id":"x"})"},
        {R"({"jsonrpc":"2.0","method":"Get_Department"})", R"({"jsonrpc":"2.0","result":4})"},
        // No collector is left behind: a later write reaches no dead callback.
        {R"({"jsonrpc":"2.0","method":"Set_Summ1","params":[1]})",
         R"({"jsonrpc":"2.0","result":null})"},
    });
}

// Which messages may reach the device: the server runs the others without a thread change.
TEST(InvokeClassicCall, WhichMessagesMayReachTheDevice) {
    // A false answer lets a message run without a thread change, so a call that can act on the
    // device must give true. Set_Nope has no setter to run and gives false, while the plain
    // unknown name Nope gives true. A batch is true as soon as one element is: Get_Summ1 with
    // Connect is, and an element such as 7 adds nothing.
    const struct {
        const char* message;
        bool may_reach;
    } cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"Get_Summ1"})", false},
        {R"({"jsonrpc":"2.0","id":1,"method":"Get_Connected"})", false},
        {R"({"jsonrpc":"2.0","id":1,"method":"Set_Summ1","params":[5]})", false},
        {R"({"jsonrpc":"2.0","id":1,"method":"Set_Nope","params":[5]})", false},
        // Setters that act: connecting, and taking a new connection address.
        {R"({"jsonrpc":"2.0","id":1,"method":"Set_Connected","params":[1]})", true},
        {R"({"jsonrpc":"2.0","id":1,"method":"Set_ConnectionURI","params":["tcp://h:1"]})", true},
        {R"({"jsonrpc":"2.0","id":1,"method":"Beep"})", true},
        {R"({"jsonrpc":"2.0","id":1,"method":"Nope"})", true},
        // Get_ alone is a method name, not a property read.
        {R"({"jsonrpc":"2.0","id":1,"method":"Get_"})", true},
        {R"({"jsonrpc":"2.0","id":1,"method":5})", false},
        {R"({"jsonrpc":"2.0","id":1})", false},
        {"5", false},
        {"[]", false},
        {R"([{"method":"Get_Summ1"},{"method":"Set_Summ2","params":[1]},7])", false},
        {R"([{"method":"Get_Summ1"},{"method":"Connect"}])", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vestra::may_reach_device(boost::json::parse(c.message)), c.may_reach)
            << c.message;
    }
}

}  // namespace

namespace {

// A number beyond the double range parses as an infinity: such a request is refused as one that
// does not parse, before anything of it runs, and every answer reads back as JSON.
TEST(InvokeClassicCall, NumbersBeyondTheDoubleRange) {
    // The answer carries no id, though the requests with Set_Summ1 sent 2 and 3. The text is a
    // named string because the rows keep only its c_str(), so it must live until run_golden
    // returns.
    const std::string refused =
        R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"}})";
    // The search covers the whole request: 2e308 sits in an array inside the member x, beside
    // params, and still Summ1 is not set to 5. The largest finite double, 1.7976931348623157e308,
    // passes as an id and comes back with a capital E.
    run_golden({
        {R"({"jsonrpc":"2.0","method":"Get_Summ1","id":1e400})", refused.c_str()},
        {R"({"jsonrpc":"2.0","method":"Set_Summ1","params":[1e400],"id":2})", refused.c_str()},
        {R"({"jsonrpc":"2.0","method":"Set_Summ1","params":{"value":-1e999},"id":3})",
         refused.c_str()},
        {R"({"jsonrpc":"2.0","method":"Beep","params":{"Summ1":5},"x":[{"y":[2e308]}]})",
         refused.c_str()},
        // Nothing of the refused writes took hold.
        {R"({"jsonrpc":"2.0","method":"Get_Summ1","id":4})",
         R"({"jsonrpc":"2.0","result":0,"id":4})"},
        {R"({"jsonrpc":"2.0","method":"Get_Summ1","id":1.7976931348623157e308})",
         R"({"jsonrpc":"2.0","result":0,"id":1.7976931348623157E308})"},
    });
}

TEST(JsonFinite, FindsAndNullsNumbersJsonCannotCarry) {
    const double inf = std::numeric_limits<double>::infinity();
    // Boost.JSON makes an object of a list whose items are all pairs starting with a string; the
    // three items under b do not fit that and become an array. The bad numbers thus sit at three
    // depths: d itself, an item of b, and c in an object within b.
    boost::json::value value = {
        {"a", 1.5}, {"b", {1, inf, boost::json::object{{"c", -inf}}}}, {"d", std::nan("")}};
    EXPECT_TRUE(vestra::holds_non_finite(value));
    vestra::null_non_finite(value);
    EXPECT_FALSE(vestra::holds_non_finite(value));
    // Only the three bad numbers changed, in place: 1 and 1.5 keep their values and the members
    // their order.
    EXPECT_EQ(boost::json::serialize(value), R"({"a":1.5E0,"b":[1,null,{"c":null}],"d":null})");
    // 1e308 is still finite, and "inf" is a string, which does not count however it reads.
    EXPECT_FALSE(vestra::holds_non_finite(boost::json::parse(R"([1e308,-1e308,0,"inf"])")));

    // More values than the walk keeps at hand, the one that counts first, last or deep inside.
    for (const std::size_t at : {std::size_t{0}, std::size_t{99}, std::size_t{150}}) {
        // Built anew each round, because it is moved into many below. Just one number in the whole
        // value is not finite, so a walk that misses that element answers false.
        boost::json::array wide(200, boost::json::value(1.0));
        boost::json::array inner(40, boost::json::value(2));
        inner[39] = inf;
        // At 150 the infinity is the last of 40 items in a nested array; at 0 and 99 it stands
        // directly in the outer one.
        if (at == 150) {
            wide[at] = std::move(inner);
        } else {
            wide[at] = -inf;
        }
        boost::json::value many = std::move(wide);
        EXPECT_TRUE(vestra::holds_non_finite(many)) << at;
        vestra::null_non_finite(many);
        EXPECT_FALSE(vestra::holds_non_finite(many)) << at;
        // nullptr compares as JSON null, so the very cell that held the infinity must now be null.
        EXPECT_EQ(at == 150 ? many.at(at).at(39) : many.at(at), nullptr) << at;
    }
}

}  // namespace

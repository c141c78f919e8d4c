/*
 * Pins down the JSON-RPC error category, the functions that write an error into a response object,
 * and the check of an incoming request. The three meet in the error code: the check throws one
 * inside a system_error, and the writers turn a code into the number and message that the peer
 * sees. The expected JSON is compared as text, so the order of the members matters too.
 */
#include "quillon/json_rpc_error.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>

namespace quillon_test {
namespace {

using json_rpc::condition;
using json_rpc::error;

TEST(JsonRpcError, CategoryMessagesAndConditions) {
    // The columns show which condition each code falls under; -32700 and -32601 fall under
    // neither. An unlisted number keeps its value in the message, and 0 has a message as well
    // although it is no failure.
    const struct {
        int code;
        const char* message;
        bool data_error;
        bool call_error;
    } cases[] = {
        {-32700, "Parse error", false, false},      {-32600, "Invalid Request", true, false},
        {-32601, "Method not found", false, false}, {-32602, "Invalid params", true, false},
        {-32603, "Internal error", false, true},    {-32000, "Unknown error: -32000", false, false},
        {0, "Unknown error: 0", false, false},
    };
    for (const auto& c : cases) {
        const auto code = json_rpc::make_error_code(c.code);
        EXPECT_STREQ(code.category().name(), "json.rpc");
        EXPECT_EQ(code.message(), c.message) << c.code;
        // Comparing a code with a condition asks for equivalence, not for equal numbers, so
        // data_error can cover both -32600 and -32602.
        EXPECT_EQ(code == condition::data_error, c.data_error) << c.code;
        EXPECT_EQ(code == condition::call_error, c.call_error) << c.code;
        EXPECT_EQ(code.failed(), c.code != 0) << c.code;
    }
    // The enumerator and the bare number must give the same code, as callers may build it either
    // way.
    EXPECT_EQ(json_rpc::make_error_code(error::invalid_params), json_rpc::make_error_code(-32602));
    EXPECT_EQ(json_rpc::make_error_condition(condition::call_error).message(),
              "An error occurred during rpc call");
    EXPECT_EQ(json_rpc::make_error_condition(condition::data_error).message(), "A JSON data error");
    // The bare number 7 gets the same text as data_error.
    EXPECT_EQ(json_rpc::make_error_condition(7).message(), "A JSON data error");
}

TEST(JsonRpcError, WritersSetOneErrorObject) {
    boost::json::object response{{"jsonrpc", "2.0"}, {"id", 1}};
    json_rpc::write_rpc_error(response, 5, "first");
    // The second write replaces the whole error member: neither 5 nor "first" is left, while
    // jsonrpc and id stay as they were.
    json_rpc::write_rpc_error_code(response, -32601);
    EXPECT_EQ(boost::json::serialize(response),
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})");

    // The description given with the exception (here a parameter name) is not sent.
    boost::json::object params;
    json_rpc::write_rpc_system_error(
        params, boost::system::system_error(json_rpc::make_error_code(error::invalid_params),
                                            "bad parameter Password"));
    // The object started empty, so this also shows that the writer adds the error member alone,
    // without jsonrpc or id.
    EXPECT_EQ(boost::json::serialize(params),
              R"({"error":{"code":-32602,"message":"Invalid params"}})");

    // Another category's code and message go through as they are.
    boost::json::object other;
    const auto foreign = boost::system::error_code(boost::json::error::syntax);
    json_rpc::write_rpc_system_error(other, boost::system::system_error(foreign));
    EXPECT_EQ(other.at("error").at("code"), foreign.value());
    EXPECT_EQ(other.at("error").at("message").as_string(), foreign.message());
}

TEST(JsonRpcError, RequestCheck) {
    // The version has to be the string "2.0", so the number 2 is refused. A request without an id
    // passes, as the first case shows.
    const struct {
        const char* request;
        bool valid;
    } cases[] = {
        {R"({"jsonrpc":"2.0","method":"Beep"})", true},
        {R"({"jsonrpc":"2.0","method":5,"id":1})", true},  // the method's type is checked later
        {R"(5)", false},
        {R"([])", false},
        {R"({"jsonrpc":"2.0"})", false},
        {R"({"method":"Beep"})", false},
        {R"({"jsonrpc":2,"method":"Beep"})", false},
        {R"({"jsonrpc":"1.0","method":"Beep"})", false},
    };
    for (const auto& c : cases) {
        const auto value = boost::json::parse(c.request);
        if (c.valid) {
            // Comparing addresses proves that the result refers to the object inside the value and
            // is no copy, so it is valid only as long as the value lives.
            EXPECT_EQ(&json_rpc::check_rpc_request(value), &value.as_object()) << c.request;
            continue;
        }
        try {
            json_rpc::check_rpc_request(value);
            // Reached only if a bad request passed the check; it records the failure and lets the
            // other cases run.
            ADD_FAILURE() << c.request;
        } catch (const boost::system::system_error& e) {
            EXPECT_EQ(e.code(), json_rpc::make_error_code(error::invalid_request)) << c.request;
        }
    }
}

}  // namespace
}  // namespace quillon_test

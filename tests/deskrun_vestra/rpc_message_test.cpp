// One JSON-RPC message against a classic interface without a device, as the server's session
// hands it over: a batch is checked whole before any of it runs, and a reply is bounded.

#include "deskrun_vestra/rpc_message.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "classic/classic_interface.hpp"

namespace rpc_message_test {

using deskrun::rpc_message_limits;

// Builds the text of one request. `params` is raw JSON put in as it stands, and an empty one
// leaves the member out.
std::string call(int id, const std::string& method, const std::string& params = {}) {
    std::string text =
        R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + "\"";
    if (!params.empty()) text += ",\"params\":" + params;
    return text + "}";
}

// A text longer than the opening bracket already holds a call, so a comma is due.
std::string batch(const std::vector<std::string>& calls) {
    std::string text = "[";
    for (const auto& c : calls) text += (text.size() > 1 ? "," : "") + c;
    return text + "]";
}

// A call with an effect that can be read back: the tests use it to tell which calls of a batch
// really ran.
std::string set_department(int id, int value) {
    return call(id, "Set_Department", "[" + std::to_string(value) + "]");
}

// The expected error text, compared byte for byte, so the member order matters. The id stays null
// when the error belongs to a whole batch.
std::string error(int code, const std::string& message, const std::string& id = "null") {
    return R"({"jsonrpc":"2.0","error":{"code":)" + std::to_string(code) + R"(,"message":")" +
           message + R"("},"id":)" + id + "}";
}

// Each test gets a fresh interface, but within a test a department set by one message is still
// there for the next.
class RpcMessage : public ::testing::Test {
  protected:
    // The same reply object serves message after message, so a leftover from an earlier answer
    // would show in the comparison.
    std::string answer(const std::string& message, rpc_message_limits limits = {}) {
        deskrun::answer_rpc_message(&ci, message, limits, reply);
        return reply.str();
    }
    // Asks through a message of its own under default limits, so a tight bound in the test does
    // not affect it; it also overwrites `reply`.
    std::int64_t department() {
        return boost::json::parse(answer(call(0, "Get_Department"))).at("result").as_int64();
    }

    vestra::classic_interface ci{"rpc_message_test"};
    deskrun::reply_text reply;
};

TEST_F(RpcMessage, BatchesAndWhatDoesNotParse) {
    // An element that is no request, like the 1 before a valid call, gets its own error and the
    // next call still runs. Text after the closing bracket, or a number too large for a double
    // such as 1e400, fails the whole message.
    const std::string parse_error(deskrun::kParseErrorText);
    const struct {
        std::string message;
        std::string reply;
    } cases[] = {
        {"[]", "[]"},
        {" \r\n[ \t]\n", "[]"},
        {"[1 ,\n" + call(2, "Get_Department") + " ]",
         R"([{"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"}},)"
         R"({"jsonrpc":"2.0","result":4,"id":2}])"},
        {call(3, "Get_Department"), R"({"jsonrpc":"2.0","result":4,"id":3})"},
        {"[1,", parse_error},
        {"[1] 2", parse_error},
        {"[[1e400]]", parse_error},
        {R"({"jsonrpc":"2.0","method":"Get_Department","id":1e400})", parse_error},
        {"", parse_error},
    };
    // The value 4 is what the successful reads in the table return.
    answer(set_department(1, 4));
    for (const auto& c : cases) EXPECT_EQ(answer(c.message), c.reply) << c.message;
}

// A batch over its bound is refused whole: not even its first call runs.
TEST_F(RpcMessage, BatchBound) {
    rpc_message_limits limits;
    limits.max_batch = 2;
    answer(set_department(1, 1));
    EXPECT_EQ(
        answer(batch({set_department(1, 2), call(2, "Get_Department"), call(3, "Beep")}), limits),
        error(-32600, "a batch of 3 calls is over VESTRA_MAX_BATCH (2)"));
    EXPECT_EQ(department(), 1);
    // Two calls under a bound of 2 pass: the bound itself is allowed.
    EXPECT_EQ(answer(batch({set_department(1, 2), call(2, "Get_Department")}), limits),
              R"([{"jsonrpc":"2.0","result":null,"id":1},{"jsonrpc":"2.0","result":2,"id":2}])");
}

// A reply that would pass its bound is one error; the calls after the one whose answer passed
// it do not run.
TEST_F(RpcMessage, ReplyBound) {
    const std::string two = batch({set_department(1, 5), call(2, "Get_Department")});
    // Measured under the default limits, so the cases below can sit exactly at the reply's length
    // and one byte under it.
    const std::string whole = answer(two);
    const std::string passed = "the reply would pass VESTRA_MAX_REPLY_BYTES";
    const struct {
        std::string message;
        std::size_t bound;
        std::string reply;
        int department;
    } cases[] = {
        {two, whole.size(), whole, 5},
        {two, whole.size() - 1,
         error(-32603, passed + " (" + std::to_string(whole.size() - 1) +
                           " bytes); the first 2 of 2 calls ran"),
         5},
        // The first answer fits, the second passes the bound: the third call never runs.
        {batch({set_department(1, 6), set_department(2, 7), set_department(3, 8)}), 60,
         error(-32603, passed + " (60 bytes); the first 2 of 3 calls ran"), 7},
        {call(9, "Get_Department"), 10, error(-32603, passed + " (10 bytes)", "9"), 7},
    };
    // The cases share one interface and their order matters: the last one only reads, and expects
    // the 7 left by the case before. In that case each answer takes 38 bytes, so with bracket and
    // comma the text grows to 39 and then 78, past 60 at the second call. Calls that ran keep
    // their effect though their answers are replaced by the error.
    for (const auto& c : cases) {
        rpc_message_limits limits;
        limits.max_reply_bytes = c.bound;
        EXPECT_EQ(answer(c.message, limits), c.reply) << c.message << " within " << c.bound;
        EXPECT_EQ(department(), c.department) << c.message;
    }
}

// A reply of many blocks reads as one text, up to its bound exactly.
TEST_F(RpcMessage, LongReplyAtItsBound) {
    answer(set_department(1, 3));
    std::vector<std::string> calls;
    std::string expected = "[";
    // The expected text is built alongside the calls, about 233,000 bytes in all.
    for (int i = 0; i < 6000; ++i) {
        calls.push_back(call(i, "Get_Department"));
        expected += (i ? "," : "") + std::string(R"({"jsonrpc":"2.0","result":3,"id":)") +
                    std::to_string(i) + "}";
    }
    expected += "]";
    // Makes sure the reply is well past its first block; a shorter one would not test the joins
    // between blocks.
    ASSERT_GT(expected.size(), 4 * deskrun::reply_text::kFirstBlock);
    rpc_message_limits limits;
    limits.max_reply_bytes = expected.size();
    EXPECT_EQ(answer(batch(calls), limits), expected);
    // The buffers must add up to the text exactly, with no unused tail of a block counted in.
    std::size_t in_buffers = 0;
    for (const auto& b : reply.buffers()) in_buffers += b.size();
    EXPECT_EQ(in_buffers, expected.size());
}

// The trace masks credentials and cuts a long message, naming its whole length.
TEST_F(RpcMessage, TraceIsMaskedAndCut) {
    deskrun::rpc_message_trace trace;
    // The token is written and then asked for, so a leak would show in the requests or in the
    // answers.
    const std::string secret = call(1, "Set_Token", R"(["hunter2secret"])");
    deskrun::answer_rpc_message(&ci, batch({secret, call(2, "Get_Token")}), {}, reply, &trace);
    EXPECT_EQ(trace.requests.find("hunter2secret"), std::string::npos) << trace.requests;
    EXPECT_EQ(trace.answers.find("hunter2secret"), std::string::npos) << trace.answers;
    // The mask must be there, which shows the credential was replaced and not that the trace is
    // empty.
    EXPECT_NE(trace.requests.find("********"), std::string::npos) << trace.requests;

    // 200 calls of 54 bytes, 199 commas and two brackets make 11001 bytes, the length the trace
    // has to name.
    std::vector<std::string> calls(200, call(4, "Get_ECRSoftVersion"));
    const std::string message = batch(calls);
    deskrun::answer_rpc_message(&ci, message, {}, reply, &trace);
    const std::string tail = "… (" + std::to_string(message.size()) + " bytes)";
    // Without this check a shorter trace would make the unsigned subtraction below wrap around.
    ASSERT_GT(trace.requests.size(), tail.size());
    EXPECT_EQ(trace.requests.substr(trace.requests.size() - tail.size()), tail);
    // The tail comes on top of kTraceBytes, so both count towards the longest trace.
    EXPECT_LE(trace.requests.size(), deskrun::rpc_message_trace::kTraceBytes + tail.size());
}

}  // namespace rpc_message_test

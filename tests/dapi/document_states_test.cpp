// The document's state machine through the C interface: every operation in every state, and
// what each answer leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/dapi/dapi_session.hpp"

namespace vestra::dapi::test {
namespace {

// A day-close document without a cashier: one command, 41.
const std::string kDayClose = path("service/day/close");
// Echoed command 0x41, result 0 and the operator number; leaving out the last byte makes the reply
// too short to read.
const Bytes kGoodReply = hex("41 00 1E");
// Result byte 0x4E is error 78. A refusal is recognised without an operator number after it.
const Bytes kRefusedReply = hex("41 4E");

// The order matches the columns of the expected table.
enum class State { opened, parsed, failed, complete };

// Opens a day-close document and drives it to the wanted state by the shortest route. It returns
// void because the ASSERT macros need that; a failed one leaves this helper but not the calling
// test.
void bring(Session& s, State state) {
    ASSERT_NE(s.open(kDayClose, "{}"), nullptr);
    if (state == State::opened) return;
    ASSERT_EQ(s.parse().code, 0);
    if (state == State::parsed) return;
    if (state == State::failed) {
        ASSERT_EQ(s.input(0, kRefusedReply).code, 8);
        return;
    }
    // A good reply alone is not enough for the complete state: the successful result call is what
    // moves the document there.
    ASSERT_EQ(s.input(0, kGoodReply).code, 0);
    ASSERT_EQ(s.result().code, 0);
}

struct Operation {
    const char* name;
    std::function<std::int32_t(Session&)> run;
};

// The order gives the rows of the expected table, so a new operation needs a new row at the same
// place. command_input sends a good reply, so an answer of 3 comes from the state and not from the
// bytes.
const std::vector<Operation> kOperations = {
    {"parse", [](Session& s) { return s.parse().code; }},
    {"command_output", [](Session& s) { return s.output(0).code; }},
    {"command_input", [](Session& s) { return s.input(0, kGoodReply).code; }},
    {"result", [](Session& s) { return s.result().code; }},
};

TEST(DocumentStates, EveryOperationInEveryState) {
    const State states[] = {State::opened, State::parsed, State::failed, State::complete};
    // Rows: operations in kOperations order; columns: states in the order above.
    const std::int32_t expected[4][4] = {
        {0, 3, 3, 3},  // parse
        {3, 0, 3, 3},  // command_output
        {3, 0, 3, 3},  // command_input
        {3, 3, 0, 0},  // result: never parsed or a reply missing is the wrong state
    };
    for (std::size_t op = 0; op < kOperations.size(); ++op) {
        for (std::size_t st = 0; st < 4; ++st) {
            SCOPED_TRACE(std::string(kOperations[op].name) + " in state " + std::to_string(st));
            // A fresh session for each cell, since running an operation may itself move the
            // document to another state.
            Session s;
            bring(s, states[st]);
            EXPECT_EQ(kOperations[op].run(s), expected[op][st]);
        }
    }
}

TEST(DocumentStates, SecondParseAnswersWrongStateAndWritesNothing) {
    // The second input makes the first parse fail, which shows that a failed parse also uses up
    // the single attempt.
    for (const char* input : {"{}", "not json"}) {
        SCOPED_TRACE(input);
        Session s;
        s.open(kDayClose, input);
        s.parse();
        const Call second = s.parse();
        EXPECT_EQ(second.code, 3);
        EXPECT_EQ(second.length, Session::kUntouched);
        // Session::parse resets the count before each call, so the sentinel here shows that the
        // second call wrote none, whatever the first one did.
        EXPECT_EQ(s.count(), Session::kUntouched);
    }
}

TEST(DocumentStates, RefusedReplyFailsTheDocumentAndResultShowsTheError) {
    Session s;
    bring(s, State::failed);
    EXPECT_EQ(s.output(0).code, 3);
    const Call result = s.result();
    ASSERT_EQ(result.code, 0);
    // 78 is the 0x4E of the refused reply. The match stops at the colon because the error text
    // after it depends on the language.
    EXPECT_NE(
        result.text.find(
            R"("status":"error","error":{"code":8,"description":"Command 0x41 execution failed with error 78:)"),
        std::string::npos)
        << result.text;
    EXPECT_NE(result.text.find(R"("input":null,"result":null})"), std::string::npos);
}

TEST(DocumentStates, ResultWaitsForEveryReplyThenCompletesOnce) {
    Session s;
    s.open(path("service/status"));
    ASSERT_EQ(s.parse().code, 0);
    ASSERT_EQ(s.count(), 5u);
    const std::vector<Bytes> replies = {
        hex("FF 01 00 03 00 00 01 00 18 03 01 09 0F 39393939303738393030303132333435 2A 00 00 00"),
        hex("FF 39 00 21 01 05 00 10 00 00 00 18 03 01 08 00"),
        hex("FF 68 00 01 02 00 07 00 00 00 18 02 1D 0C 1E 0A"),
        hex("FF 04 00 666E20762E322E30206275696C643132 01"),
        hex("FF 03 00 19 0C 1F 10 01"),
    };
    // Replies in any order; the result stays wrong-state until the last one is in.
    for (std::size_t i : {4u, 0u, 2u, 3u}) {
        ASSERT_EQ(s.input(i, replies[i]).code, 0);
        EXPECT_EQ(s.result().code, 3);
    }
    ASSERT_EQ(s.input(1, replies[1]).code, 0);
    const Call first = s.result();
    ASSERT_EQ(first.code, 0);
    // The whole text is compared, creation and modification times included.
    EXPECT_EQ(s.result().text, first.text);
    // Once complete, the document refuses even a command it has already answered, unlike the
    // repeated reply in the next test.
    EXPECT_EQ(s.input(1, replies[1]).code, 3);
}

TEST(DocumentStates, SecondReplyToACommandGivesTheFirstOutputAgain) {
    Session s;
    s.open(path("service/status"));
    s.parse();
    const Call first = s.input(0, hex("FF 01 00 03 00 00 01 00 18 03 01 09 0F "
                                      "39393939303738393030303132333435 2A 00 00 00"));
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.text, R"({"code":65281,"error":0,"message":"No errors"})");
    // This reply echoes FF 02 where FF 01 was sent and would be refused if it were read; getting
    // the first output back shows that its bytes are ignored.
    const Call again = s.input(0, hex("FF 02 00"));
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.text, first.text);
}

TEST(DocumentStates, ShortReplyThrowsAndTheCommandCanBeAnsweredAgain) {
    Session s;
    s.open(kDayClose, "{}");
    ASSERT_EQ(s.parse().code, 0);
    // Result 0 with the operator number missing.
    EXPECT_ANY_THROW(s.input(0, hex("41 00")));
    // Code 3 means the document is still waiting for a reply. Had the short reply failed it, the
    // result call would have returned 0 with an error inside.
    EXPECT_EQ(s.result().code, 3);
    const Call good = s.input(0, kGoodReply);
    EXPECT_EQ(good.code, 0);
    EXPECT_EQ(good.text, R"({"code":65,"error":0,"message":"No errors"})");
    EXPECT_EQ(s.result().code, 0);
}

TEST(DocumentStates, IndexAtTheCommandCountAnswersBadIndex) {
    Session s;
    s.open(kDayClose, "{}");
    ASSERT_EQ(s.parse().code, 0);
    ASSERT_EQ(s.count(), 1u);
    EXPECT_EQ(s.output(1).code, 4);
    EXPECT_EQ(s.input(1, kGoodReply).code, 4);
    // The largest index guards against a bounds check that adds to the index and wraps round to 0.
    EXPECT_EQ(s.input(SIZE_MAX, kGoodReply).code, 4);
}

// Calls that return a status answer 3 for a null document, closing one counts as success, and
// opening from a null context gives a null document.
TEST(DocumentStates, NullHandlesAnswerWrongStateInsteadOfCrashing) {
    std::size_t n = 0;
    char buffer[16];
    std::uint8_t bytes[16];
    EXPECT_EQ(dapi_fr_doc_parse(nullptr, &n, buffer, sizeof buffer, &n), 3);
    EXPECT_EQ(dapi_fr_doc_command_output(nullptr, 0, bytes, sizeof bytes, &n), 3);
    EXPECT_EQ(dapi_fr_doc_command_input(nullptr, 0, bytes, 1, buffer, sizeof buffer, &n), 3);
    EXPECT_EQ(dapi_fr_doc_result(nullptr, buffer, sizeof buffer, &n), 3);
    EXPECT_EQ(dapi_fr_doc_close(nullptr), 0);
    EXPECT_EQ(dapi_fr_doc_open(nullptr, "x", "y"), nullptr);
    dapi_fr_deinit(nullptr);
}

}  // namespace
}  // namespace vestra::dapi::test

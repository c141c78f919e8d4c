// The caller-buffer contract of every function that writes: a buffer of exactly the needed size
// takes the text (0 or the function's own code); one byte less gives 5, leaves buffer and length
// untouched, and keeps what the operation did before writing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "messages/message_catalogue.hpp"
#include "tests/dapi/dapi_session.hpp"

namespace vestra::dapi::test {
namespace {

constexpr char kMark = '#';
constexpr std::size_t kRoom = 4096;

struct Written {
    std::int32_t code;
    std::string buffer;
    std::size_t length;
};

// One call of a writing function into a marked buffer of `room` bytes (inside a larger one, so
// a write past `room` would show).
using Writer = std::function<std::int32_t(char* buffer, std::size_t room, std::size_t* length)>;

Written write(const Writer& writer, std::size_t room) {
    Written w{0, std::string(kRoom, kMark), Session::kUntouched};
    w.code = writer(w.buffer.data(), room, &w.length);
    return w;
}

// Runs the writer with one byte too few, then with the exact size, on two fresh documents made
// by `prepare`.
void expectContract(const std::function<Writer(Session&)>& prepare, std::int32_t fitCode,
                    const std::string& expected) {
    const std::size_t exact = expected.size();
    {
        Session s;
        const Written shortBy1 = write(prepare(s), exact - 1);
        EXPECT_EQ(shortBy1.code, 5);
        EXPECT_EQ(shortBy1.length, Session::kUntouched);
        EXPECT_EQ(shortBy1.buffer, std::string(kRoom, kMark));
    }
    Session s;
    const Written fit = write(prepare(s), exact);
    EXPECT_EQ(fit.code, fitCode);
    EXPECT_EQ(fit.length, exact);
    EXPECT_EQ(fit.buffer.substr(0, exact), expected);
    EXPECT_EQ(fit.buffer.substr(exact), std::string(kRoom - exact, kMark));
}

const Bytes kOperatorReply = hex("41 00 1E");

Writer parseOf(Session& s, const std::string& p, const std::string& input) {
    s.open(p, input);
    return [&s](char* b, std::size_t room, std::size_t* length) {
        std::size_t count = 0;
        return dapi_fr_doc_parse(s.document(), &count, b, room, length);
    };
}

TEST(BufferContract, ParseErrorMessage) {
    expectContract([](Session& s) { return parseOf(s, "too short", ""); }, 1,
                   R"({"code":1,"description":"Нет такого пути в API"})");
}

TEST(BufferContract, ParseErrorThatDoesNotFitStillFailsTheDocument) {
    Session s;
    const Written w = write(parseOf(s, "too short", ""), 10);
    EXPECT_EQ(w.code, 5);
    const Call result = s.result();
    EXPECT_EQ(result.code, 0);
    EXPECT_NE(result.text.find(R"("error":{"code":1,)"), std::string::npos) << result.text;
}

TEST(BufferContract, CommandOutput) {
    const std::string request("\x41\x1E\x00\x00\x00", 5);
    expectContract(
        [](Session& s) -> Writer {
            s.open(path("service/day/close"), "{}");
            s.parse();
            return [&s](char* b, std::size_t room, std::size_t* length) {
                return dapi_fr_doc_command_output(s.document(), 0,
                                                  reinterpret_cast<std::uint8_t*>(b), room, length);
            };
        },
        0, request);
}

Writer inputOf(Session& s, Bytes reply) {
    s.open(path("service/day/close"), "{}");
    s.parse();
    return [&s, reply](char* b, std::size_t room, std::size_t* length) {
        return dapi_fr_doc_command_input(s.document(), 0, reply.data(), reply.size(), b, room,
                                         length);
    };
}

TEST(BufferContract, CommandInputOutput) {
    expectContract([](Session& s) { return inputOf(s, kOperatorReply); }, 0,
                   R"({"code":65,"error":0,"message":"No errors"})");
}

TEST(BufferContract, CommandInputKeepsTheReplyWhenTheOutputDidNotFit) {
    Session s;
    const Written w = write(inputOf(s, kOperatorReply), 3);
    EXPECT_EQ(w.code, 5);
    // Another reply is ignored: the first one was read.
    const Call again = s.input(0, hex("41 4E"));
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.text, R"({"code":65,"error":0,"message":"No errors"})");
}

TEST(BufferContract, CommandInputRefusal) {
    expectContract([](Session& s) { return inputOf(s, hex("41 4E")); }, 8,
                   std::string(R"({"code":8,"description":"Command 0x41 execution failed with )"
                               R"(error 78:)") +
                       std::string(errorText(78, getLanguage())) + "\"}");
}

TEST(BufferContract, Result) {
    Session probe;
    probe.open(path("service/day/close"), "{}");
    probe.parse();
    probe.input(0, kOperatorReply);
    const std::string created = probe.result().text;
    ASSERT_FALSE(created.empty());
    for (std::size_t room : {created.size() - 1, created.size()}) {
        SCOPED_TRACE(room);
        Written w{0, std::string(kRoom, kMark), Session::kUntouched};
        w.code = dapi_fr_doc_result(probe.document(), w.buffer.data(), room, &w.length);
        if (room < created.size()) {
            EXPECT_EQ(w.code, 5);
            EXPECT_EQ(w.length, Session::kUntouched);
            EXPECT_EQ(w.buffer, std::string(kRoom, kMark));
        } else {
            EXPECT_EQ(w.code, 0);
            EXPECT_EQ(w.buffer.substr(0, w.length), created);
        }
    }
}

}  // namespace
}  // namespace vestra::dapi::test

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/quillon/raw_client.hpp"
#include "tests/quillon/test_routes.hpp"
#include "tests/quillon/test_server.hpp"

namespace quillon_test {
namespace {

using namespace std::chrono_literals;

class HttpSession : public ::testing::Test {
  protected:
    TestServer server{testRoutes(), fastOptions()};
};

TEST_F(HttpSession, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    RawClient client{server.port()};
    client.send(
        "GET /text HTTP/1.1\r\nHost: h\r\n\r\n"
        "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc"
        "GET /item/z HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(client.readResponse().body(), "hello");
    EXPECT_EQ(client.readResponse().body(), "abc");
    EXPECT_EQ(client.readResponse().body(), "z");
    // Still open for the next one.
    client.send("GET /text HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(client.readResponse().body(), "hello");
}

// Reads that cannot complete end the connection without an answer.
TEST_F(HttpSession, FailedReadsCloseWithoutAnswer) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // Over the 4096-byte read buffer, though under the parser's 8192-byte head limit.
        {"head too large",
         "GET /text HTTP/1.1\r\nHost: h\r\nX-Long: " + std::string(5000, 'a') + "\r\n\r\n"},
        {"slow head", "GET /text HTTP/1.1\r\nHost:"},
        {"slow body", "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\n\r\nabc"},
        {"malformed head", "GET /text HTTP/9\r\n\r\n"},
    };
    for (const auto& c : cases) {
        RawClient client{server.port()};
        const auto start = std::chrono::steady_clock::now();
        client.send(c.bytes);
        const auto received = client.readToClose(2000ms);
        EXPECT_TRUE(received.closed) << c.name;
        EXPECT_EQ(received.bytes, "") << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << c.name;
    }
}

TEST_F(HttpSession, IdleKeptAliveConnectionClosesAtTheDeadline) {
    RawClient client{server.port()};
    client.send("GET /text HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(client.readResponse().body(), "hello");
    const auto received = client.readToClose(2000ms);
    EXPECT_TRUE(received.closed);
    EXPECT_EQ(received.bytes, "");
}

// The body of an unmatched request is read and dropped: it never passes for a request.
TEST_F(HttpSession, UnmatchedBodyIsNotReadAsTheNextRequest) {
    const std::string hidden = "GET /text HTTP/1.1\r\nHost: h\r\n\r\n";
    RawClient client{server.port()};
    client.send(
        "POST /nothing HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(hidden.size()) +
        "\r\n\r\n" + hidden + "GET /item/next HTTP/1.1\r\nHost: h\r\n\r\n");
    const auto first = client.readResponse();
    EXPECT_EQ(first.result_int(), 404);
    EXPECT_EQ(first.body(), "/nothing");
    const auto second = client.readResponse();
    EXPECT_EQ(second.result_int(), 200);
    EXPECT_EQ(second.body(), "next");
}

TEST_F(HttpSession, OversizedBodyAnswers413AndCloses) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"declared length",
         "POST /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'b')},
        {"chunked",
         "POST /echo HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
         "c8\r\n" +
             std::string(200, 'b') + "\r\nc8\r\n" + std::string(200, 'b') + "\r\n0\r\n\r\n"},
        {"unmatched", "POST /nothing HTTP/1.1\r\nHost: h\r\nContent-Length: 1000\r\n\r\n"},
    };
    for (const auto& c : cases) {
        RawClient client{server.port()};
        client.send(c.bytes);
        const auto received = client.readToClose();
        EXPECT_TRUE(received.bytes.starts_with("HTTP/1.1 413 Payload Too Large\r\n")) << c.name;
        EXPECT_NE(received.bytes.find("Connection: close\r\n"), std::string::npos) << c.name;
        EXPECT_TRUE(received.closed) << c.name;
    }
}

TEST_F(HttpSession, BodyAtTheLimitIsAccepted) {
    RawClient client{server.port()};
    const std::string body(256, 'c');
    client.send("PUT /echo HTTP/1.1\r\nHost: h\r\nContent-Length: 256\r\n\r\n" + body);
    EXPECT_EQ(client.readResponse().body(), body);
}

// A handler that outlasts the request deadline still gets its answer out, and the connection
// goes on.
TEST_F(HttpSession, SlowHandlerAnswerIsDelivered) {
    RawClient client{server.port()};
    // The next request goes out at once: read only after the 8 MiB answer, it could miss the short
    // request deadline on a loaded machine.
    client.send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\nGET /text HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(client.readResponse().body(), slowAnswer());
    EXPECT_EQ(client.readResponse().body(), "hello");
}

// One I/O thread: a slow handler on one connection holds every other connection.
TEST_F(HttpSession, ConnectionsAreServedOneHandlerAtATime) {
    RawClient slow{server.port()};
    RawClient quick{server.port()};
    const auto start = std::chrono::steady_clock::now();
    slow.send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\n");
    std::this_thread::sleep_for(50ms);
    quick.send("GET /text HTTP/1.1\r\nHost: h\r\n\r\n");
    EXPECT_EQ(quick.readResponse().body(), "hello");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 450ms);
    EXPECT_EQ(slow.readResponse().body().size(), slowAnswer().size());
}

}  // namespace
}  // namespace quillon_test

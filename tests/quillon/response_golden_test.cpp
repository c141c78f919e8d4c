/*
 * Compares the server's answers byte for byte with written-out expectations, including the order
 * of headers and the chunk framing. Each case is a raw request and the full text the server should
 * send before it closes. The table is turned into one test per case, and each test starts a server
 * of its own, sends the request and reads until the close.
 */
#include <gtest/gtest.h>

#include <string>

#include "quillon/options.hpp"
#include "tests/quillon/raw_client.hpp"
#include "tests/quillon/test_routes.hpp"
#include "tests/quillon/test_server.hpp"

namespace quillon_test {
namespace {

// The name is taken from the library's constant, so the cases fix where the header stands without
// repeating its value.
const std::string server = std::string{"Server: "} + quillon::server_name + "\r\n";

// The name also becomes part of the test's name, so it must be unique and hold only characters
// that GoogleTest accepts there.
struct GoldenCase {
    const char* name;
    std::string request;
    std::string response;  // every byte the server writes before it closes
};

std::string big_json_chunks() {
    // {"text":"xxx..."}: 3011 bytes in pieces of at most 1024.
    const std::string json = "{\"text\":\"" + std::string(3000, 'x') + "\"}";
    // Chunk sizes are in hexadecimal: 400 is 1024 and 3c3 is 963. The text is 9 + 3000 + 2 = 3011
    // bytes, which is 1024 + 1024 + 963. The chunk of size 0 ends the body.
    return "400\r\n" + json.substr(0, 1024) + "\r\n400\r\n" + json.substr(1024, 1024) +
           "\r\n3c3\r\n" + json.substr(2048) + "\r\n0\r\n\r\n";
}

std::vector<GoldenCase> goldenCases() {
    // All but two requests use HTTP/1.0 or ask for Connection: close, so the close marks the end
    // of the answer; /throw-other and /missing expect a close without asking for one. JSON is sent
    // without a length: HTTP/1.1 gets chunks, where 17 is hexadecimal for the 23 bytes of the
    // body, and HTTP/1.0 gets the plain text ended by the close. A JSON answer with status 204 or
    // 304 turns into a 500, whereas the text route may answer 204. A 404 repeats the target as it
    // was sent, query and bad escapes included.
    return {
        {"TextKeepAliveClose", "GET /text HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\n" + server + "Connection: close\r\nContent-Length: 5\r\n\r\nhello"},
        {"JsonChunkedOnHttp11", "GET /json HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\n" + server +
             "Connection: close\r\nTransfer-Encoding: chunked\r\nContent-Type: "
             "application/json\r\n\r\n17\r\n{\"a\":1,\"b\":[true,null]}\r\n0\r\n\r\n"},
        {"JsonInPiecesOf1024", "GET /big-json HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\n" + server +
             "Connection: close\r\nTransfer-Encoding: chunked\r\nContent-Type: "
             "application/json\r\n\r\n" +
             big_json_chunks()},
        {"JsonUnchunkedOnHttp10", "GET /json HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\n" + server +
             "Content-Type: application/json\r\n\r\n{\"a\":1,\"b\":[true,null]}"},
        {"HeadHasLengthZeroAndNoBody", "HEAD /text HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\n" + server + "Content-Length: 0\r\n\r\n"},
        {"Json204Refused", "GET /json-status/204 HTTP/1.0\r\n\r\n",
         "HTTP/1.0 500 Internal Server Error\r\n" + server +
             "Content-Length: 21\r\n\r\ninvalid response body"},
        {"Json304Refused", "GET /json-status/304 HTTP/1.0\r\n\r\n",
         "HTTP/1.0 500 Internal Server Error\r\n" + server +
             "Content-Length: 21\r\n\r\ninvalid response body"},
        {"Text204WithoutBody", "GET /text-status/204 HTTP/1.0\r\n\r\n",
         "HTTP/1.0 204 No Content\r\n" + server + "\r\n"},
        {"Error500WithMessage", "GET /throw-std HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error\r\n" + server +
             "Connection: close\r\nContent-Length: 4\r\n\r\nboom"},
        // No body and no length: the connection closes after it, even when kept alive.
        {"Error500WithoutBodyCloses", "GET /throw-other HTTP/1.1\r\nHost: h\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error\r\n" + server + "\r\n"},
        {"NotFoundCarriesTheTarget", "GET /nothing?x=1 HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 Not Found\r\n" + server + "Content-Length: 12\r\n\r\n/nothing?x=1"},
        {"BadPercentEncodingIsNotFound", "GET /item/%zz HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 Not Found\r\n" + server + "Content-Length: 9\r\n\r\n/item/%zz"},
        {"ConversionFailureIs400", "GET /num/abc HTTP/1.0\r\n\r\n",
         "HTTP/1.0 400 Bad Request\r\n" + server +
             "Content-Length: 30\r\n\r\nunable to convert request args"},
        {"TooFewUriArgumentsAnswerNothing", "GET /missing HTTP/1.1\r\nHost: h\r\n\r\n", ""},
        {"FirstMatchingRuleWins", "GET /first HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\n" + server + "Content-Length: 5\r\n\r\nfirst"},
        {"RegexSeesTheDecodedPath", "GET /item/a%20b+c HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\n" + server + "Content-Length: 5\r\n\r\na b+c"},
        {"VerbOutsideTheSetIsNotFound", "POST /text HTTP/1.0\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.0 404 Not Found\r\n" + server + "Content-Length: 5\r\n\r\n/text"},
        // UNLINK and DELETE must not share a bit of the verb set.
        {"UnlinkIsNotDelete", "UNLINK /verbs HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 Not Found\r\n" + server + "Content-Length: 6\r\n\r\n/verbs"},
        {"DeleteMatches", "DELETE /verbs HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\n" + server + "Content-Length: 7\r\n\r\ndeleted"},
    };
}

class GoldenResponse : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenResponse, ServerWritesExactlyTheseBytesAndCloses) {
    TestServer server{testRoutes(), fastOptions()};
    RawClient client{server.port()};
    client.send(GetParam().request);
    const auto received = client.readToClose();
    EXPECT_EQ(received.bytes, GetParam().response);
    // The bytes alone would not show a connection left open, since readToClose returns the same
    // bytes when its time limit runs out.
    EXPECT_TRUE(received.closed);
}

// Tests are named after their case and not by index, so a failure points straight at its entry in
// the table.
INSTANTIATE_TEST_SUITE_P(Responses, GoldenResponse, ::testing::ValuesIn(goldenCases()),
                         [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace quillon_test

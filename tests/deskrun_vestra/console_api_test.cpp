/*
 * Drives the deskrun HTTP server as a child process and compares status, content type and body
 * with what the console program prints or with an expected error. The ConsoleApi cases share one
 * server, which talks over TCP to one simulator inside the test process, so a case that changes
 * the simulator has to undo the change. The ConsoleServer cases start their own servers, to
 * control the address and the moment the device appears. The last two tests run in process, on the
 * output capture and the path matcher.
 */
#include "deskrun_vestra/console_api.hpp"

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "deskrun_vestra/string_view_matcher.hpp"
#include "messages/message_catalogue.hpp"
#include "tests/deskrun_vestra/curl_client.hpp"
#include "tests/deskrun_vestra/hostile_files.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/server_process.hpp"
#include "tests/sim/device_simulator.hpp"

namespace deskrun_test {
namespace console_api_test {

using namespace std::chrono_literals;

using HttpAnswer = CurlAnswer;

HttpAnswer post(std::uint16_t port, const std::string& body) {
    return postConsoleCommand(port, body);
}

// Takes the text from vestra::errorText, so the expectations follow a change of wording. The text
// goes in unescaped, which works only while it holds no quote or backslash.
std::string errorJson(std::int32_t code) {
    return std::string{"{\"error\":\""} + vestra::errorText(code, 0) +
           "\",\"code\":" + std::to_string(code) + "}";
}

// `deskrun run-http-api-server` against the simulator, shared by the cases.
class ConsoleApi : public ::testing::Test {
  protected:
    // The order matters: the front end needs the simulator, and the server needs the front end's
    // address for its -a option.
    static void SetUpTestSuite() {
        simulator = new sim::DeviceSimulator;
        tcp = new sim::TcpFrontEnd(*simulator, sim::Protocol::V1);
        port = freePort();
        server = new ServerProcess({"run-http-api-server", "127.0.0.1:" + std::to_string(port),
                                    "-a", tcp->uri("timeout=3000"), "-p", "30"},
                                   consoleOptions());
        // Without this wait the first request could come before the server listens. A failure
        // prints what the server wrote to stderr.
        ASSERT_TRUE(server->waitListening(port, 10s)) << server->err();
    }
    static void TearDownTestSuite() {
        // The pointer is still null if setup threw before creating the server, and the deletes
        // below accept null as well. The server is interrupted first, while its device is still
        // there, and must exit with 0.
        if (server != nullptr) {
            EXPECT_EQ(server->interrupt(), 0) << server->err();
        }
        delete server;
        delete tcp;
        delete simulator;
    }

    // GoogleTest makes a new fixture object for each test, so what the cases share has to be
    // static.
    static inline sim::DeviceSimulator* simulator = nullptr;
    static inline sim::TcpFrontEnd* tcp = nullptr;
    static inline ServerProcess* server = nullptr;
    static inline std::uint16_t port = 0;
};

TEST_F(ConsoleApi, StatusAnswersWhatTheConsolePrints) {
    // A separate console run on the same simulator supplies the expected body, so no status text
    // is repeated here.
    const auto console =
        runProcess(deskrunPath(), {"status", "-a", tcp->uri(), "-p", "30"}, consoleOptions());
    ASSERT_EQ(console.exitStatus, 0) << console.err;
    for (int i = 0; i < 2; ++i) {  // the device object persists between requests
        const auto answer = post(port, R"({"command":"status"})");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "");
        EXPECT_EQ(answer.body, console.out);
    }
}

// A file row that is handed a FIFO, a device, a folder or an oversized file answers 400 at once,
// and the server goes on serving.
TEST_F(ConsoleApi, FileRowsRefuseWhatIsNoBoundedRegularFile) {
    const HostileFiles files;
    for (const auto& row : file_rows()) {
        for (const auto& c : files.font_cases()) {
            // The path is pasted into the JSON as it is, so the paths from font_cases must not
            // need escaping.
            const auto answer =
                post(port, R"({"command":")" + row + R"(","args":")" + c.path + R"("})");
            EXPECT_EQ(answer.status, 400) << row << " " << c.path;
            EXPECT_EQ(answer.body, errorJson(-12)) << row << " " << c.path;
            // A beep after each refusal shows that the server still answers and is not stuck
            // reading the file.
            EXPECT_EQ(post(port, R"({"command":"beep"})").status, 200) << row << " " << c.path;
        }
    }
}

TEST_F(ConsoleApi, RequestsAnswerAsSpecified) {
    // Refused commands and broken JSON answer 400 with a JSON error, code -12 or -1. JSON that
    // parses but has the wrong type, such as [1] or a numeric command, answers 500 with bare text
    // and no content type. Two rows stand apart: an empty body gives 400 with bare text, and null
    // gives 400 with an empty error text.
    const struct {
        const char* name;
        std::string body;
        int status;
        const char* contentType;
        std::string answer;
    } cases[] = {
        {"empty body", "", 400, "", "empty body"},
        {"empty object", "{}", 400, "application/json", errorJson(-12)},
        {"unknown command", R"({"command":"no-such","extra":[1]})", 400, "application/json",
         errorJson(-12)},
        {"server row refused", R"({"command":"run-http-api-server","args":"127.0.0.1:1"})", 400,
         "application/json", errorJson(-12)},
        {"handler exception", R"({"command":"font","args":"0"})", 400, "application/json",
         errorJson(-12)},
        {"bad json", R"({"command":)", 400, "application/json",
         R"({"error":"incomplete JSON","code":-1})"},
        {"trailing comma", R"({"command":"status",})", 400, "application/json",
         R"({"error":"syntax error","code":-1})"},
        {"null", "null", 400, "application/json", R"({"error":"","code":-1})"},
        {"array", "[1]", 500, "", "not an object"},
        {"number", "5", 500, "", "not an object"},
        {"command not a string", R"({"command":1})", 500, "", "not a string"},
        {"args not a string", R"({"command":"status","args":5})", 500, "", "not a string"},
        {"params not a string", R"({"command":"status","params":null})", 500, "", "not a string"},
    };
    for (const auto& c : cases) {
        const auto answer = post(port, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.contentType, c.contentType) << c.name;
        EXPECT_EQ(answer.body, c.answer) << c.name;
    }
}

TEST_F(ConsoleApi, DeviceRefusalAnswersItsCode) {
    // Makes the simulator refuse command 0x11, which status sends, with code 0x73.
    simulator->overrideAnswer(0x11, sim::Answer{0x73, {}});
    const auto answer = post(port, R"({"command":"status"})");
    // Cleared before the checks because the simulator is shared: a leftover override would make
    // other status cases fail.
    simulator->clearOverrides();
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, errorJson(0x73));
}

TEST_F(ConsoleApi, OtherRoutesAreNotFound) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The first row has no options, so curl sends a GET. The others POST but miss the exact path,
    // by a trailing slash or by an escaped underscore that is not decoded before matching.
    const struct {
        std::string url;
        std::vector<std::string> options;
    } cases[] = {
        {base + "/console_command", {}},
        {base + "/console_command/", {"-X", "POST", "--data", "{}"}},
        {base + "/console%5Fcommand", {"-X", "POST", "--data", "{}"}},
    };
    for (const auto& c : cases) {
        const auto answer = curl(c.url, c.options);
        EXPECT_EQ(answer.status, 404) << c.url;
    }
    // The query is not part of the path.
    EXPECT_EQ(curl(base + "/console_command?x=1", {"-X", "POST", "--data", "{}"}).status, 400);
}

TEST(ConsoleServer, StartsWithoutADeviceAndConnectsOnFirstUse) {
    sim::DeviceSimulator simulator;
    // Nothing opens this port until the front end below does, so the first request finds no
    // device.
    const std::uint16_t devicePort = freePort();
    const std::uint16_t port = freePort();
    ServerProcess server({"run-http-api-server", "[::1]:" + std::to_string(port), "-a",
                          "tcp://127.0.0.1:" + std::to_string(devicePort) + "?timeout=500"},
                         consoleOptions());
    // Nothing answers on the device port yet; the server still starts.
    const std::string url = "http://[::1]:" + std::to_string(port) + "/console_command";
    HttpAnswer offline;
    // Status 0 means that curl got no HTTP answer, so the loop retries up to 100 times, 100 ms
    // apart, until the server listens. The first real answer ends it, even an error.
    for (int i = 0; i < 100 && offline.status == 0; ++i) {
        std::this_thread::sleep_for(100ms);
        offline = curl(url, {"-X", "POST", "--data", R"({"command":"model"})"});
    }
    EXPECT_EQ(offline.status, 400);
    EXPECT_EQ(offline.body, errorJson(-1));
    // The device now appears on the port the running server was given, and the next request must
    // reach it without a restart.
    sim::TcpFrontEnd tcp(simulator, sim::Protocol::V1, devicePort);
    const auto online = curl(url, {"-X", "POST", "--data", R"({"command":"model"})"});
    EXPECT_EQ(online.status, 200);
    EXPECT_NE(online.body.find("Device description\tSIM-01\n"), std::string::npos);
    EXPECT_EQ(server.interrupt(), 0) << server.err();
}

TEST(ConsoleServer, BadAddressesAndPorts) {
    const std::uint16_t busy = freePort();
    // Keeps the port taken for the third row below. Its own device address need not answer, since
    // the server starts without a device.
    ServerProcess holder(
        {"run-http-api-server", "127.0.0.1:" + std::to_string(busy), "-a", "tcp://127.0.0.1:1"},
        consoleOptions());
    ASSERT_TRUE(holder.waitListening(busy, 10s));
    // A port number out of range ends with 247, which is -9 in the eight bits of an exit status.
    // An address that does not parse or cannot be bound, and a port that is no number, end with 1.
    const struct {
        std::string args;
        int exitStatus;
        std::string err;
    } cases[] = {
        {"localhost:8080", 1, "cannot serve on localhost:8080: Invalid argument\n"},
        {"8080", 1, "cannot serve on 8080: Invalid argument\n"},
        {"127.0.0.1:" + std::to_string(busy), 1,
         "cannot serve on 127.0.0.1:" + std::to_string(busy) + ": Address already in use\n"},
        {"127.0.0.1:0", 247, "port must be in range 1-65535, you passed: 0\n"},
        {":65536", 247, "port must be in range 1-65535, you passed: 65536\n"},
        {":abc", 1, "invalid stoul argument\n"},
    };
    for (const auto& c : cases) {
        const auto result =
            runProcess(deskrunPath(), {"run-http-api-server", c.args, "-a", "tcp://127.0.0.1:1"},
                       consoleOptions());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.args;
        // Only the start is compared, so more stderr output may follow the message.
        EXPECT_TRUE(result.err.starts_with(c.err)) << c.args << ": " << result.err;
    }
    EXPECT_EQ(holder.interrupt(), 0);
}

TEST(ConsoleCapture, FeedsInputAndCapturesOutputByteForByte) {
    // The explicit length 4 is needed because the text starts with a zero byte, where a plain C
    // string would end.
    const std::string binary("\0\x01\xff\n", 4);
    auto* const out = std::cout.rdbuf();
    auto* const in = std::cin.rdbuf();
    const auto run = deskrun::run_captured("line 1\nline 2", [&] {
        std::string all, line;
        while (std::getline(std::cin, line)) all += "[" + line + "]";
        std::cout << all << binary;
        return 7;
    });
    EXPECT_EQ(run.result, 7);
    EXPECT_EQ(run.output, "[line 1][line 2]" + binary);
    // The exception must pass through run_captured. The lambda states its return type because a
    // body that only throws would deduce void.
    EXPECT_THROW(deskrun::run_captured("",
                                       []() -> std::int32_t {
                                           std::cout << "lost";
                                           throw std::runtime_error("boom");
                                       }),
                 std::runtime_error);
    // Both streams must have their own buffers back after the normal run and after the one that
    // threw, or later output of this process would go astray.
    EXPECT_EQ(std::cout.rdbuf(), out);
    EXPECT_EQ(std::cin.rdbuf(), in);
}

TEST(StringViewMatcher, ComparesTheStillEncodedPath) {
    const deskrun::string_view_matcher matcher{"/console_command"};
    const struct {
        const char* target;
        bool matches;
    } cases[] = {
        {"/console_command", true},    {"/console_command?x=1", true},
        {"/console%5Fcommand", false}, {"/console_command/", false},
        {"/console_comman", false},    {"http://h/console_command", true},
    };
    for (const auto& c : cases) {
        // Parses a bare path as well as an absolute URL, so the last row can check that scheme and
        // host play no part in the match.
        const auto found = matcher.match(*boost::urls::parse_uri_reference(c.target));
        EXPECT_EQ(found.has_value(), c.matches) << c.target;
        if (found) {
            EXPECT_TRUE(found->empty());
        }
    }
}

}  // namespace console_api_test
}  // namespace deskrun_test

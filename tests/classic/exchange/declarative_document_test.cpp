// Declarative documents run by the real document engine against the simulator over TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <string>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/engine_buffer.hpp"
#include "classic/rpc/invoke_classic_call.hpp"
#include "tests/classic/classic_bench.hpp"
#include "tests/protocol/log_lines.hpp"

namespace vestra {
namespace {

namespace json = boost::json;
using test::ClassicBench;

// Turns the short names used in the cases into the full endpoint path the engine expects.
std::string path(const std::string& literal) { return "/api/v1/0/" + literal; }

// Two items at 89.9 come to 179.8, the same as total_cash, so the receipt is paid exactly.
const char* const kCheck =
    R"({"operation_type":"in","tax_system_type":1,)"
    R"("items":[{"name":"Milk","price":89.9,"quantity":2,"vat_type":3}],"total_cash":179.8})";

// A bench that is already connected, with the requests made by Connect cleared, so that the
// request lists and counts in the tests hold only what a document sent.
struct DocumentBench : ClassicBench {
    DocumentBench() {
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // connection is recorded here and the test goes on.
        EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }

    // Writes both inputs on each call, the empty default included, so one bench can render several
    // documents without reusing the previous input. Returns the driver's result code: 0 on
    // success, -8 in the failing cases below.
    int render(const std::string& literal, const std::string& input = "") {
        ci.Set_DeclarativeEndpointPath(path(literal));
        ci.Set_DeclarativeInput(input);
        return ci.RenderDeclarativeDocument();
    }

    // Throws when the output is not valid JSON, so a test should check the result of render first.
    json::value output() { return json::parse(ci.Get_DeclarativeOutput()); }

    // Counts how often one command was sent since the requests were last cleared, resends
    // included.
    std::size_t sendsOf(std::uint16_t code) const {
        const auto codes = requestCodes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }
};

TEST(RenderDeclarativeDocument, DocumentsRunOnTheDevice) {
    struct Case {
        const char* literal;
        const char* input;
        std::vector<std::uint16_t> sent;
        std::vector<const char*> resultKeys;
    };
    // The cases share one device and their order matters: the day is opened, a check is made in
    // it, and then it is closed. The sent lists are exact, so an extra, missing or reordered
    // command fails the case.
    const Case cases[] = {
        {"service/status",
         "",
         {0xFF01, 0xFF39, 0xFF68, 0xFF04, 0xFF03},
         {"fs_status", "fs_end_of_life", "fs_version", "fs_ofd_exchange_status",
          "fs_km_exchange_status"}},
        {"service/day/open", "{}", {0xE0}, {"number", "fp", "day_number"}},
        {"operation/check", kCheck, {0x8D, 0xFF46, 0xFF45}, {"number", "fp", "change"}},
        {"service/day/close", "{}", {0x41}, {"number", "fp", "day_number"}},
    };
    DocumentBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        bench.device.clearRequests();
        // Stops the test on failure, because the later cases build on the device state this one
        // leaves.
        ASSERT_EQ(bench.render(c.literal, c.input), 0)
            << bench.ci.Get_ResultCodeDescription() << " " << bench.ci.Get_DeclarativeOutput();
        EXPECT_EQ(bench.requestCodes(), c.sent);
        const json::value out = bench.output();
        EXPECT_EQ(out.at("status"), "done") << out;
        EXPECT_TRUE(out.at("error").is_null());
        // Only the presence of the result keys is checked here; the next test looks at values of
        // the status document.
        for (const char* key : c.resultKeys) {
            EXPECT_TRUE(out.at("result").as_object().contains(key)) << key << " in " << out;
        }
    }
    EXPECT_EQ(bench.device.state().fs.fsNumber, "9999078900001234");
}

TEST(RenderDeclarativeDocument, StatusCarriesTheDevicesAnswers) {
    DocumentBench bench;
    ASSERT_EQ(bench.render("service/status"), 0);
    const json::value out = bench.output();
    // A reference into out, which therefore has to outlive it.
    const json::value& result = out.at("result");
    EXPECT_EQ(result.at("fs_status").at("serial_number"), "9999078900001234");
    EXPECT_EQ(result.at("fs_status").at("last_document_number"), 42);
    EXPECT_EQ(result.at("fs_status").at("phase_of_life"), 3);
    // Searches the serialised value, so other characters around the version text do not matter.
    EXPECT_NE(json::serialize(result.at("fs_version").at("text")).find("fs-sim 2.13"),
              std::string::npos);
}

// The requests carry the instance's system administrator password; no password shows in the log.
TEST(RenderDeclarativeDocument, RequestsCarryTheInstancesPassword) {
    DocumentBench bench;
    // The two passwords differ from each other, so a request carrying the operator's one would be
    // noticed.
    bench.ci.Set_SysAdminPassword(27);
    bench.ci.Set_Password(26);
    // Has to exist before the render whose log lines it is meant to hold.
    vestra_test::LogLines log;
    ASSERT_EQ(bench.render("service/status"), 0);
    for (const auto& r : bench.device.requests()) EXPECT_EQ(r.password, 27u);
    // Both passwords are replaced by a mask of fixed length, so the log does not even show how
    // many digits they have.
    EXPECT_TRUE(log.containsPart(R"("admin_password":"********","user_password":"********")"));
    EXPECT_FALSE(log.containsPart("\"admin_password\":27"));
    EXPECT_FALSE(log.containsPart("\"user_password\":26"));
}

TEST(RenderDeclarativeDocument, RefusedDocumentsSendNothing) {
    // At 3000 characters this alone is longer than the 2048 bytes an EngineBuffer starts with, so
    // the message that quotes it needs at least one larger buffer.
    const std::string longType(3000, 'x');
    struct Case {
        const char* literal;
        std::string input;
        int code;
        std::string description;
    };
    // The third field is the code expected inside the output JSON. The 4096 there is such a code
    // too and has nothing to do with the buffer size.
    const Case cases[] = {
        {"service/nothing", "", 1, "Нет такого пути в API"},
        {"operation/check", "not json", 2, ""},
        // The engine's message does not fit the first buffer: it grows, nothing is lost.
        {"operation/check", R"({"operation_type":")" + longType + R"(","tax_system_type":1})", 4096,
         longType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        DocumentBench bench;
        vestra_test::LogLines log;
        EXPECT_EQ(bench.render(c.literal, c.input), -8);
        // The document is refused before any command goes out, so the device is left as it was.
        EXPECT_TRUE(bench.device.requests().empty());
        const std::string text = bench.ci.Get_DeclarativeOutput();
        const json::value out = json::parse(text);
        EXPECT_EQ(out.at("code"), c.code);
        // The expected text only has to occur somewhere in the description. For the long type this
        // proves that all 3000 characters came through.
        EXPECT_NE(std::string(out.at("description").as_string()).find(c.description),
                  std::string::npos)
            << text.substr(0, 200);
        // The log line repeats the complete output, however long it is.
        EXPECT_TRUE(log.contains("RenderDeclarativeDocument: parse problem: " + text));
    }
}

TEST(RenderDeclarativeDocument, BusyRequestsAreSentAgain) {
    DocumentBench bench;
    // The device answers busy three times and then normally, so the first command goes out 3 + 1 =
    // 4 times. The next command is sent once, which shows that only the refused request is
    // repeated, not the whole document.
    bench.device.updateFaults([](sim::Faults& f) { f.busy = 3; });
    ASSERT_EQ(bench.render("service/status"), 0) << bench.ci.Get_DeclarativeOutput();
    EXPECT_EQ(bench.sendsOf(0xFF01), 4u);
    EXPECT_EQ(bench.sendsOf(0xFF39), 1u);
    EXPECT_EQ(bench.output().at("status"), "done");
}

// Past the bound the device's 80 goes to the engine, which fails the document.
TEST(RenderDeclarativeDocument, BusyResendsAreBounded) {
    DocumentBench bench;
    // The 5 counts every send of a request, the first one included: five go out, which is four
    // resends.
    bench.ci.impl().setDeclarativeBusyLimit(5, 60000);
    bench.device.updateFaults([](sim::Faults& f) { f.busy = sim::Faults::kAlways; });
    EXPECT_EQ(bench.render("service/status"), -8);
    EXPECT_EQ(bench.sendsOf(0xFF01), 5u);
    // The total equals the count for the first command, so the engine did not go on to the next
    // one after giving up.
    EXPECT_EQ(bench.requestCodes().size(), 5u);
    const json::value out = bench.output();
    EXPECT_EQ(out.at("status"), "error");
    EXPECT_NE(json::serialize(out.at("error")).find("with error 80:"), std::string::npos) << out;
}

TEST(RenderDeclarativeDocument, RefusedRepliesFailWithTheErrorJson) {
    struct Case {
        const char* name;
        std::uint16_t refused;
        std::size_t sent;
        const char* description;
    };
    // The counts follow from the order of the status commands: 0xFF01 is the first and 0xFF03 the
    // fifth. Each refused command is counted once, so error 2 is not resent the way a busy answer
    // is.
    const Case cases[] = {
        {"first", 0xFF01, 1, "Command 0xff01 execution failed with error 2:"},
        {"last", 0xFF03, 5, "Command 0xff03 execution failed with error 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentBench bench;
        bench.device.overrideAnswer(c.refused, sim::Answer{2, {}});
        EXPECT_EQ(bench.render("service/status"), -8);
        // The result description stays general; the command and its error code are found only in
        // the output JSON.
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), "Unknown error");
        EXPECT_EQ(bench.requestCodes().size(), c.sent);
        const json::value out = bench.output();
        EXPECT_EQ(out.at("status"), "error");
        // A failed document has a null result even when the first four commands had already
        // succeeded.
        EXPECT_TRUE(out.at("result").is_null());
        EXPECT_NE(json::serialize(out.at("error").at("description")).find(c.description),
                  std::string::npos)
            << out;
    }
}

// A reply shorter than its answer makes the engine throw; the document fails, output untouched.
TEST(RenderDeclarativeDocument, ShortReplyFails) {
    DocumentBench bench;
    bench.device.overrideRawAnswer(0xFF01, {0xFF, 0x01, 0x00, 0x03});
    // A marker text, so that an output left alone can be told from one that was cleared.
    bench.ci.Set_DeclarativeOutput("before");
    EXPECT_EQ(bench.render("service/status"), -8);
    EXPECT_EQ(bench.ci.Get_DeclarativeOutput(), "before");
    // The engine stops at the malformed reply: no resend and no further command.
    EXPECT_EQ(bench.requestCodes(), std::vector<std::uint16_t>{0xFF01});
}

TEST(EngineBuffer, GrowsUntilTheTextFitsWithinItsBound) {
    struct Case {
        std::size_t needed;
        std::int32_t code;
        std::size_t size;
        std::size_t calls;
    };
    // The buffer starts at 2048 and doubles after each refusal: 5000 bytes are tried at 2048, 4096
    // and 8192, which makes three calls. A text of exactly the buffer's size fits. One byte over
    // the largest size takes the same 12 calls and then returns the engine's error instead of
    // growing further.
    const Case cases[] = {
        {10, DAPI_FR_OK, 2048, 1},
        {2048, DAPI_FR_OK, 2048, 1},
        {2049, DAPI_FR_OK, 4096, 2},
        {5000, DAPI_FR_OK, 8192, 3},
        {EngineBuffer::kLargestSize, DAPI_FR_OK, EngineBuffer::kLargestSize, 12},
        {EngineBuffer::kLargestSize + 1, DAPI_FR_BUFFER_TOO_SMALL, EngineBuffer::kLargestSize, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needed);
        // A new buffer per case, since one that had already grown would need fewer calls.
        EngineBuffer buffer;
        std::size_t calls = 0;
        const std::int32_t code =
            buffer.fill([&](char* data, std::size_t size, std::size_t* length) {
                ++calls;
                // Plays the engine's part: it refuses a buffer that is too small and leaves both
                // data and length untouched.
                if (c.needed > size) return DAPI_FR_BUFFER_TOO_SMALL;
                std::fill(data, data + c.needed, 'j');
                *length = c.needed;
                return DAPI_FR_OK;
            });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(buffer.size(), c.size);
        EXPECT_EQ(calls, c.calls);
        // After a failure the text is empty, although the buffer keeps the size it grew to.
        EXPECT_EQ(buffer.text().size(), c.code == DAPI_FR_OK ? c.needed : 0u);
    }
}

// A raw command and a status document through the JSON-RPC binding, as a websocket client would
// run them.
TEST(ClassicJsonRpc, RawCommandAndStatusDocument) {
    sim::DeviceSimulator device;
    sim::TcpFrontEnd tcp(device, sim::Protocol::V1);
    classic_interface ci("rpc");
    // Each request goes through the same instance, so the connection opened by the first call is
    // still there for the later ones.
    auto call = [&](const json::object& request) {
        json::value response;
        invoke_classic_call(&ci, request, response);
        return response;
    };
    // Named params are set as properties before the method runs, so passing ConnectionURI here
    // points the driver at the simulator.
    const json::value connected = call({{"jsonrpc", "2.0"},
                                        {"method", "Connect"},
                                        {"params", {{"ConnectionURI", tcp.uri("timeout=3000")}}},
                                        {"id", 1}});
    ASSERT_EQ(connected.at("result").at("ResultCode"), 0) << connected;
    // TransferBytes carries data both ways. With BinaryConversion 1 it is hex text: "FC" goes out
    // as a single byte, and the reply comes back in the same property as spaced hex pairs.
    const json::value exchanged =
        call({{"jsonrpc", "2.0"},
              {"method", "ExchangeBytes"},
              {"params", {{"BinaryConversion", 1}, {"TransferBytes", "FC"}}},
              {"id", 2}});
    EXPECT_EQ(exchanged.at("result").at("TransferBytes"),
              "FC 00 00 00 01 02 05 00 53 49 4D 2D 30 31 00")
        << exchanged;
    const json::value rendered =
        call({{"jsonrpc", "2.0"},
              {"method", "RenderDeclarativeDocument"},
              {"params", {{"DeclarativeEndpointPath", path("service/status")}}},
              {"id", 3}});
    const json::value& result = rendered.at("result");
    ASSERT_EQ(result.at("ResultCode"), 0) << rendered;
    // DeclarativeOutput is JSON text held in a JSON string, so it has to be parsed a second time
    // before its fields can be read.
    const json::value document = json::parse(result.at("DeclarativeOutput").as_string());
    EXPECT_EQ(document.at("status"), "done");
    EXPECT_EQ(document.at("result").at("fs_status").at("serial_number"), "9999078900001234");
}

}  // namespace
}  // namespace vestra

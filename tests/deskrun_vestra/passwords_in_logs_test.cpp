// No password reaches the log at any log switch setting. Every password-bearing call of the
// console program, of its HTTP console API and of its JSON-RPC server runs against the simulator
// over TCP, in both protocols, with every password of the device distinct; then the log file is
// searched for each password as decimal text and as its four bytes in hex (both byte orders,
// both cases, with and without blanks).
#include <gtest/gtest.h>

#include <boost/beast/http/verb.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/deskrun_vestra/curl_client.hpp"
#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/server_process.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"
#include "tests/support/temp_file.hpp"

namespace deskrun_test {
namespace passwords_in_logs_test {

using namespace std::chrono_literals;

// Eight distinct digits each, so that neither the decimal nor the hex forms turn up in a log by
// chance; no byte is one that V2 stuffs, so a byte in clear would stand in the trace as it is.
constexpr std::uint32_t kOperator = 24681357;    // the request password: -p, environment, Password
constexpr std::uint32_t kAdmin = 13572468;       // the administrator's: its setting, table 2 row 30
constexpr std::uint32_t kCashier2 = 57913246;    // table 2 row 2
constexpr std::uint32_t kDefaultTax = 86420975;  // F7's default tax inspector password
constexpr std::uint32_t kDefaultAdmin = 97531864;      // F7's default administrator password
constexpr std::uint32_t kRegisteredTax = 36925814;     // 69's tax inspector password
constexpr std::uint32_t kServiceCentre = 47102583;     // F3's current password
constexpr std::uint32_t kNewServiceCentre = 58203614;  // F3's new password
constexpr std::uint32_t kNewTax = 69301725;            // 65's new tax inspector password
constexpr std::uint32_t kTaxSetting = 81369240;        // VESTRA_TAX_PASSWORD
constexpr std::uint32_t kConsoleWritten = 70258136;    // written into table 2 by each front end
constexpr std::uint32_t kConsoleRestored = 10385627;
constexpr std::uint32_t kRawWritten = 25496738;
constexpr std::uint32_t kHttpWritten = 49618250;
constexpr std::uint32_t kHttpRestored = 50729361;
constexpr std::uint32_t kRpcWritten = 61830472;
constexpr std::uint32_t kRpcImported = 38507149;

// The test searches the log for the entries of this list and no others, so a password added above
// has to be entered here as well.
const std::uint32_t kAllPasswords[] = {
    kOperator,       kAdmin,           kCashier2,         kDefaultTax,  kDefaultAdmin,
    kRegisteredTax,  kServiceCentre,   kNewServiceCentre, kNewTax,      kTaxSetting,
    kConsoleWritten, kConsoleRestored, kRawWritten,       kHttpWritten, kHttpRestored,
    kRpcWritten,     kRpcImported};

// Lowest byte first, the order in which the raw commands below carry their passwords and the table
// fields hold them. kOperator, 0x01789B8D, becomes 8D 9B 78 01.
std::vector<std::uint8_t> littleEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// The value's texts a log could hold it by.
std::vector<std::string> formsOf(std::uint32_t value) {
    std::vector<std::string> forms{std::to_string(value)};
    std::vector<std::uint8_t> bytes = littleEndian(value);
    for (int order = 0; order < 2; ++order) {
        for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"}) {
            for (const char* gap : {" ", ""}) {
                std::string text;
                for (std::uint8_t b : bytes) {
                    // The gap goes in front of every byte but the first, so a form has no blank at
                    // its ends that could keep it from matching.
                    if (!text.empty()) text += gap;
                    text += digits[b >> 4];
                    text += digits[b & 0x0F];
                }
                forms.push_back(text);
            }
        }
        bytes.assign(bytes.rbegin(), bytes.rend());
    }
    return forms;
}

// The bytes of a raw command as hex-cmd takes them.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

// Joins byte strings so that a raw command can be written as code + password + parameters. The
// first operand is a copy and grows; neither argument of the caller changes. The operands need
// their full vector type, because a bare braced list cannot stand beside an operator.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a,
                                    const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A dump line that writes `value` into the password field of table 2, row 3.
std::string passwordLine(std::uint32_t value) {
    return "2,3,1,4,0,0,99999999,'Password','" + std::to_string(value) + "'\n";
}

// Sets up a device on which each role has its own password, so that a hit in the log tells which
// one leaked. The passwords it accepts and the contents of table 2 are separate state and must
// agree: the first lets the calls through, the second is what reading the table sends back.
sim::DeviceState deviceWithDistinctPasswords() {
    sim::DeviceState s;
    s.passwords = {{kOperator, 1}, {kCashier2, 2}, {kAdmin, 30}};
    s.wide.defaultTaxPassword = kDefaultTax;
    s.wide.defaultAdminPassword = kDefaultAdmin;
    auto& users = s.tables.at(2);
    // The administrator's row is number 30, so the table has to reach that far. Row 3 is left
    // without a password here, as the front ends write theirs into it.
    users.rowCount = 30;
    users.values[{1, 1}] = littleEndian(kOperator);
    users.values[{2, 1}] = littleEndian(kCashier2);
    users.values[{30, 1}] = littleEndian(kAdmin);
    // The record that the calls asking for registration 1 get back, with its tax inspector
    // password.
    s.fiscalizations = {sim::FiscalizationRecord{kRegisteredTax, 1234567890, 7701234567, 1, {}}};
    s.registrationNumber = 1;
    s.serviceCenterPassword = kServiceCentre;
    return s;
}

// One run of the whole test: the wire protocol and the number given to the program as its log
// switches. The number is a bit set: 31 has the five lowest bits, 3 the lowest two, and 28 is 31
// without those two.
struct Param {
    sim::Protocol protocol;
    std::uint64_t logFlags;
};

// Gives names such as V1_flags31. GoogleTest accepts only letters, digits and underscores here and
// wants each name once, so no pair of protocol and flags may be listed twice.
std::string paramName(const testing::TestParamInfo<Param>& info) {
    return std::string(info.param.protocol == sim::Protocol::V1 ? "V1" : "V2") + "_flags" +
           std::to_string(info.param.logFlags);
}

// Holds one simulated device behind a TCP front end and one log path, which the three front ends
// use in turn. Each run method makes its calls and checks that they succeed; the search of the log
// is left to the test, once all three are done.
class PasswordsInLogs : public testing::TestWithParam<Param> {
  protected:
    // The address is asked of the front end, so tcp has to be built before uri, and device before
    // tcp. Members are built in the order of their declaration below, not in the order of this
    // list.
    PasswordsInLogs() : tcp(device, GetParam().protocol), uri(tcp.uri("timeout=3000")) {}

    // The console's environment: the log switches under test into a file of this test's own,
    // the password settings distinct.
    ProcessOptions options(std::map<std::string, std::optional<std::string>> extra = {}) const {
        ProcessOptions o = consoleOptions();
        // logText reads this path alone, so output that went to another file would not be
        // searched.
        o.env["VESTRA_LOG_PATH"] = log.path;
        o.env["VESTRA_LOG_FILE_COUNT"] = "1";
        o.env["VESTRA_LOG_PART_SIZE"] = "0";
        o.env["VESTRA_LOG_FLAGS"] = std::to_string(GetParam().logFlags);
        o.env["VESTRA_ADMIN_PASSWORD"] = std::to_string(kAdmin);
        o.env["VESTRA_OPERATOR_PASSWORD"] = std::to_string(kOperator);
        o.env["VESTRA_TAX_PASSWORD"] = std::to_string(kTaxSetting);
        // Applied last, so a caller's entry replaces the setting of the same name made above.
        for (auto& [name, value] : extra) o.env[name] = value;
        return o;
    }

    // Runs one console command against the simulated device, with input as its standard input. The
    // address is added behind the words, and the first word names the command in a failure
    // message, so words must not be empty. A failed command is reported, but the commands after it
    // still run.
    void console(std::vector<std::string> words, const std::string& input = {},
                 std::map<std::string, std::optional<std::string>> env = {}) {
        words.insert(words.end(), {"-a", uri});
        ProcessOptions o = options(std::move(env));
        o.input = input;
        const auto r = runProcess(deskrunPath(), words, o);
        EXPECT_EQ(r.exitStatus, 0) << words[0] << ": " << r.err;
    }

    // Takes passwords through each way in and out of the console: an option, an environment
    // variable, a command argument, standard input, raw bytes, and answers that hold them.
    void runConsoleRows() {
        const auto pw = littleEndian(kOperator);
        console({"status", "-p", std::to_string(kOperator)});
        console({"short-status"}, {}, {{"VESTRA_CT_PASSWORD", std::to_string(kOperator)}});
        console({"write", "2.3.1", std::to_string(kConsoleWritten)});
        // From here to save-tables the password is in the answer, not in the command: row 1 holds
        // the operator's, and the whole table brings the other rows too.
        console({"read", "2.1.1"});
        console({"read", "2"});
        console({"save-tables", "2"});
        console({"restore-tables"}, passwordLine(kConsoleRestored));
        // The bytes after the password are table 2, row 2 as two bytes with the low one first, and
        // field 1, so the raw answer carries kCashier2. The 1E command below addresses row 3 in
        // the same way and adds the four bytes to write.
        console({"hex-cmd", hex(std::vector<std::uint8_t>{0x1F} + pw +
                                std::vector<std::uint8_t>{2, 2, 0, 1})});
        console(
            {"hex-cmd", hex(std::vector<std::uint8_t>{0x1E} + pw +
                            std::vector<std::uint8_t>{2, 3, 0, 1} + littleEndian(kRawWritten))});
        // There is no password in this request; the default ones come back in the answer, so the
        // trace of received bytes is what gets tested.
        console({"hex-cmd", "F7 01"});
        console(
            {"hex-cmd", hex(std::vector<std::uint8_t>{0x69} + pw + std::vector<std::uint8_t>{1})});
        // Carries the current and the new password in one request. It also changes the device's
        // state: after it kServiceCentre is no longer the current one.
        console({"hex-cmd", hex(std::vector<std::uint8_t>{0xF3} + littleEndian(kServiceCentre) +
                                littleEndian(kNewServiceCentre))});
    }

    // Sends the same kinds of command as JSON bodies to a running server. The server gets the
    // operator's password on its own command line, and only the raw 69 command repeats it in a
    // body.
    void runHttpApi() {
        const std::uint16_t port = freePort();
        ServerProcess server({"run-http-api-server", "127.0.0.1:" + std::to_string(port), "-a", uri,
                              "-p", std::to_string(kOperator)},
                             options());
        // A failed ASSERT leaves this method only; the test goes on with the next front end and
        // the search.
        ASSERT_TRUE(server.waitListening(port, 10s)) << server.err();
        auto post = [&](boost::json::object body) {
            const auto answer = postConsoleCommand(port, boost::json::serialize(body));
            EXPECT_EQ(answer.status, 200) << body << ": " << answer.body;
            return answer.body;
        };
        post({{"command", "write"}, {"args", "2.3.1"}, {"params", std::to_string(kHttpWritten)}});
        // The client gets the password in clear: masking concerns the log and must not change the
        // answers.
        EXPECT_EQ(post({{"command", "read"}, {"args", "2.2.1"}}), std::to_string(kCashier2) + "\n");
        post({{"command", "save-tables"}, {"args", "2.1"}});
        post({{"command", "restore-tables"}, {"args", passwordLine(kHttpRestored)}});
        post({{"command", "hex-cmd"}, {"args", "F7 01"}});
        post({{"command", "hex-cmd"},
              {"args", hex(std::vector<std::uint8_t>{0x69} + littleEndian(kOperator) +
                           std::vector<std::uint8_t>{1})}});
        // The server is stopped before the log is read, so lines it writes while closing are
        // searched as well.
        EXPECT_EQ(server.interrupt(), 0) << server.err();
    }

    // Drives the server through a session made by the POST below, which has to come before the
    // client connects to the same path. Passwords are first set as properties, then travel as
    // named parameters, table values, raw bytes and the contents of an imported file.
    void runJsonRpc() {
        const std::uint16_t port = freePort();
        ServerProcess server({"run-ws-json-rpc-server", "127.0.0.1:" + std::to_string(port)},
                             options());
        ASSERT_TRUE(server.waitListening(port, 10s)) << server.err();
        ASSERT_EQ(request(port, boost::beast::http::verb::post, "/classic/till").status, 201u);
        {
            RpcClient client(port, "/classic/till");
            // Makes a call and checks its outcome in either shape: an object is judged by its
            // ResultCode, a plain result by being 0. Calls that return a value, such as the
            // property getters, go through client.rpc instead, since a value other than 0 would
            // count as a failure here.
            auto call = [&](const std::string& method, const boost::json::object& params = {}) {
                const auto reply =
                    client.rpc(method, params.empty() ? "" : boost::json::serialize(params));
                const auto* result = reply.as_object().if_contains("result");
                EXPECT_TRUE(result != nullptr) << method << ": " << reply;
                if (result != nullptr && result->is_object()) {
                    EXPECT_EQ(result->as_object().at("ResultCode"), 0) << method << ": " << reply;
                } else if (result != nullptr) {
                    EXPECT_EQ(*result, 0) << method << ": " << reply;
                }
                return reply;
            };
            // Serializing the address as a JSON value adds the quotes and any escapes it needs;
            // the brackets make it the single positional parameter.
            client.rpc("Set_ConnectionURI",
                       "[" + boost::json::serialize(boost::json::value(uri)) + "]");
            client.rpc("Set_Password", "[" + std::to_string(kOperator) + "]");
            client.rpc("Set_SysAdminPassword", "[" + std::to_string(kAdmin) + "]");
            EXPECT_EQ(client.rpc("Connect").as_object().at("result"), 0);
            call("GetFiscalizationParameters", {{"RegistrationNumber", 1}});
            call("ReadTable", {{"TableNumber", 2}, {"RowNumber", 1}, {"FieldNumber", 1}});
            // ReadTable has just fetched the operator's password from table 2, so this getter
            // returns a password although its name does not say so. The test looks for its masked
            // line.
            client.rpc("Get_ValueOfFieldInteger");
            call("WriteTable", {{"TableNumber", 2},
                                {"RowNumber", 3},
                                {"FieldNumber", 1},
                                {"ValueOfFieldInteger", kRpcWritten}});
            // Reads the value again after the table number has moved away from 2, so a mask that
            // went only by the current table number would show here.
            client.rpc("Set_TableNumber", "[1]");
            client.rpc("Get_ValueOfFieldInteger");
            // Opens a receipt directly in the simulator, so that the administrator's cancel below
            // has something to cancel.
            device.updateState([](sim::DeviceState& s) {
                s.receiptOpen = true;
                s.receiptOperator = 2;
            });
            call("SysAdminCancelCheck");
            // Succeeds only while kServiceCentre is the current password, which is why the test
            // puts it back before this method runs.
            call("SetSCPassword",
                 {{"SCPassword", kServiceCentre}, {"NewSCPassword", kNewServiceCentre}});
            call("ExchangeBytes",
                 {{"BinaryConversion", "BINARY_CONVERSION_HEX"}, {"TransferBytes", "F7 01"}});
            // The stream in the next line is a temporary in a block of its own: it is closed, and
            // its text written out, before ImportTables opens the file.
            const vestra::test::TempFile imported;
            { std::ofstream(imported.path) << passwordLine(kRpcImported); }
            call("ImportTables", {{"FileName", imported.path}});
            // The export follows the import, so the table it reads already holds the imported
            // password.
            const vestra::test::TempFile exported;
            call("ExportTables", {{"FileName", exported.path}});
            call("Fiscalization",
                 {{"NewPasswordTI", kNewTax}, {"INN", "7701234567"}, {"RNM", "0000000001"}});
            EXPECT_EQ(client.rpc("Disconnect").as_object().at("result"), 0);
        }
        EXPECT_EQ(server.interrupt(), 0) << server.err();
    }

    // Reads the file as raw bytes, so that nothing is converted before the search. A file that
    // cannot be opened gives an empty text.
    std::string logText() const {
        std::ifstream in(log.path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The order of these members matters: tcp refers to device and uri comes from tcp, and since
    // members are destroyed in reverse, the front end goes before the device it serves.
    sim::DeviceSimulator device{deviceWithDistinctPasswords()};
    sim::TcpFrontEnd tcp;
    std::string uri;
    vestra::test::TempFile log;
};

TEST_P(PasswordsInLogs, NoFormOfAnyPasswordIsLogged) {
    runConsoleRows();
    // The F3 command of the console run left kNewServiceCentre in force. Without this step
    // SetSCPassword in the JSON-RPC run would send a password that is no longer current.
    device.updateState([](sim::DeviceState& s) { s.serviceCenterPassword = kServiceCentre; });
    runHttpApi();
    device.updateState([](sim::DeviceState& s) { s.serviceCenterPassword = kServiceCentre; });
    runJsonRpc();

    // Each password-bearing command reached the device.
    std::set<std::uint16_t> codes;
    // A set keeps each code once however often it was sent, so the count below is 1 for a command
    // that arrived and 0 for one that did not. This keeps the search from passing just because a
    // call was never made.
    for (const auto& r : device.requests()) codes.insert(r.code);
    for (std::uint16_t code : {0x1E, 0x1F, 0xF7, 0x69, 0xF3, 0x65, 0x88}) {
        EXPECT_EQ(codes.count(code), 1u) << std::hex << code;
    }

    const std::string text = logText();
    for (std::uint32_t password : kAllPasswords) {
        for (const std::string& form : formsOf(password)) {
            const auto at = text.find(form);
            // On a hit the message shows the log from the start of that line, up to 400
            // characters. If no line break comes before the hit, rfind gives npos, and adding 1
            // wraps it to 0, the start of the text.
            EXPECT_EQ(at, std::string::npos)
                << password << " as \"" << form << "\" in: "
                << (at == std::string::npos ? "" : text.substr(text.rfind('\n', at) + 1, 400));
        }
    }
    // The log holds the masked lines in their place: the calls were traced, not left out.
    if (GetParam().logFlags == 31) {
        // One masked text for each kind of trace: a console command line, a property's return
        // value and the bytes on the wire. They are looked for only at 31, the setting with all
        // the switches used here.
        EXPECT_NE(text.find("'write' '2.3.1' '****'"), std::string::npos);
        EXPECT_NE(text.find("Get_ValueOfFieldInteger() -> `***`"), std::string::npos);
        EXPECT_NE(text.find("** ** ** **"), std::string::npos);
    }
}

// The most verbose switches, then the hex trace merged and one line per transfer, then the
// command lines, statistics and free functions without any trace.
INSTANTIATE_TEST_SUITE_P(Switches, PasswordsInLogs,
                         testing::Values(Param{sim::Protocol::V1, 31}, Param{sim::Protocol::V2, 31},
                                         Param{sim::Protocol::V1, 1}, Param{sim::Protocol::V2, 1},
                                         Param{sim::Protocol::V1, 3}, Param{sim::Protocol::V2, 3},
                                         Param{sim::Protocol::V1, 28},
                                         Param{sim::Protocol::V2, 28}),
                         paramName);

}  // namespace passwords_in_logs_test
}  // namespace deskrun_test

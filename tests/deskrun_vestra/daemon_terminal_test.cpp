// A server started as a daemon (a session leader without a controlling terminal) that a client
// hands a terminal as a file name: the terminal must not become the server's controlling
// terminal, or its hang-up would end the server with SIGHUP.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/beast/http/verb.hpp>
#include <boost/json.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/deskrun_vestra/process_runner.hpp"
#include "tests/deskrun_vestra/server_process.hpp"
#include "tests/deskrun_vestra/ws_client/ws_rpc_client.hpp"
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/tcp_front_end.hpp"

namespace daemon_terminal_test {

using namespace std::chrono_literals;
using namespace deskrun_test;

// The controlling terminal's device number from /proc/<pid>/stat; 0 when there is none.
long controllingTerminal(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: the fields are counted after it.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int index = 3; index < 7 && fields >> field; ++index) {
    }
    long terminal = -1;
    fields >> terminal;
    return terminal;
}

// The master side of a new pseudo-terminal, closed (hanging the terminal up) on destruction.
struct PseudoTerminal {
    PseudoTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        if (const char* name = ::ptsname(master)) slave = name;
    }
    ~PseudoTerminal() { hangUp(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    void hangUp() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    int master = -1;
    std::string slave;
};

TEST(DaemonTerminal, ATerminalNamedAsAFileNeverBecomesTheServersTerminal) {
    sim::DeviceSimulator simulator;
    sim::TcpFrontEnd tcp(simulator, sim::Protocol::V1);
    const std::uint16_t port = freePort();
    ProcessOptions options = consoleOptions();
    options.sessionLeader = true;
    ServerProcess server({"run-ws-json-rpc-server", "127.0.0.1:" + std::to_string(port)}, options);
    ASSERT_TRUE(server.waitListening(port, 10s)) << server.err();
    ASSERT_EQ(controllingTerminal(server.pid()), 0);

    ASSERT_EQ(request(port, boost::beast::http::verb::post, "/classic/daemon").status, 201u);
    RpcClient client(port, "/classic/daemon");
    const std::string uri = boost::json::serialize(boost::json::value(tcp.uri("timeout=3000")));
    ASSERT_EQ(client.rpc("Set_ConnectionURI", "[" + uri + "]").as_object().at("result"), nullptr);
    ASSERT_EQ(client.rpc("Connect").as_object().at("result"), 0);

    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    const std::string name = boost::json::serialize(boost::json::value(terminal.slave));
    // Every method that reads or writes a file a client names.
    for (const char* method : {"ImportTables", "ExportTables", "LoadFont", "LoadImage"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(client.rpc("Set_FileName", "[" + name + "]").as_object().at("result"), nullptr);
        const auto reply = client.rpc(method);
        EXPECT_LT(reply.as_object().at("result").as_int64(), 0) << reply;
        EXPECT_EQ(controllingTerminal(server.pid()), 0);
    }

    terminal.hangUp();
    // The server goes on serving after the hang-up.
    EXPECT_EQ(client.rpc("Set_Department", "[7]").as_object().at("result"), nullptr);
    EXPECT_EQ(client.rpc("Get_Department").as_object().at("result"), 7);
    EXPECT_EQ(::waitpid(server.pid(), nullptr, WNOHANG), 0);
    EXPECT_EQ(client.rpc("Disconnect").as_object().at("result"), 0);
    EXPECT_EQ(server.interrupt(), 0) << server.err();
}

}  // namespace daemon_terminal_test

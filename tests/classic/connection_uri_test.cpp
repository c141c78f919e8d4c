// ConnectionURI and the separate connection properties kept in step, both ways.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

using Step = std::function<void(classic_interface&)>;

// A connection setter writes the whole URI anew from the properties, with timeout, protocol and,
// for serial, baudrate in that order. The initial text has another order and no protocol, so even
// a set to the same value shows up as a changed text.
TEST(ConnectionUri, SettersRebuildTheUri) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string expected;  // "{host}" stands for the default ComputerName
    };
    // BaudRate is an index into a speed table: 1 stands for 4800 and 6 for 115200. ProtocolType 1
    // gives v2, while 0 and 2 both give v1. Hosts and TCP port appear only in a tcp URI, which in
    // turn has no baudrate. PortNumber triggers a rebuild without appearing in the text.
    const Case cases[] = {
        {"timeout",
         {[](auto& ci) { ci.Set_Timeout(5000); }},
         "serial://COM0?timeout=5000&protocol=v1&baudrate=4800"},
        {"the same timeout still rebuilds",
         {[](auto& ci) { ci.Set_Timeout(15000); }},
         "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        {"port number",
         {[](auto& ci) { ci.Set_ComNumber(3); }},
         "serial://COM3?timeout=15000&protocol=v1&baudrate=4800"},
        {"negative port number",
         {[](auto& ci) { ci.Set_ComNumber(-1); }},
         "serial://COM-1?timeout=15000&protocol=v1&baudrate=4800"},
        {"fastest speed",
         {[](auto& ci) { ci.Set_BaudRate(6); }},
         "serial://COM0?timeout=15000&protocol=v1&baudrate=115200"},
        {"protocol 1 is v2",
         {[](auto& ci) { ci.Set_ProtocolType(1); }},
         "serial://COM0?timeout=15000&protocol=v2&baudrate=4800"},
        {"protocol 2 is v1",
         {[](auto& ci) { ci.Set_ProtocolType(2); }},
         "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        {"device port number is no part of it",
         {[](auto& ci) { ci.Set_PortNumber(5); }},
         "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        {"hosts do not enter a serial URI",
         {[](auto& ci) { ci.Set_UseIPAddress(true); }, [](auto& ci) { ci.Set_TCPPort(1); },
          [](auto& ci) { ci.Set_IPAddress("10.0.0.9"); }},
         "serial://COM0?timeout=15000&protocol=v1&baudrate=4800"},
        {"tcp uses the computer name",
         {[](auto& ci) { ci.Set_ConnectionType(ConnectionType::Tcp); }},
         "tcp://{host}:7778?timeout=15000&protocol=v1"},
        {"tcp uses the address when told",
         {[](auto& ci) { ci.Set_ConnectionType(ConnectionType::Tcp); },
          [](auto& ci) { ci.Set_IPAddress("10.0.0.9"); }, [](auto& ci) { ci.Set_TCPPort(5555); },
          [](auto& ci) { ci.Set_UseIPAddress(true); }},
         "tcp://10.0.0.9:5555?timeout=15000&protocol=v1"},
        {"a type without a link",
         {[](auto& ci) { ci.Set_ConnectionType(ConnectionType::ESCAPE); }},
         "invalid://invalid?timeout=15000&protocol=v1"},
    };
    for (const auto& c : cases) {
        // Steps run in order on a new instance, so properties a case does not mention keep their
        // initial values.
        classic_interface ci("uri-build");
        for (const auto& step : c.steps) step(ci);
        std::string expected = c.expected;
        // The default name comes from configuration and cannot be a literal in the table. The 6
        // passed to replace is the length of "{host}".
        if (auto at = expected.find("{host}"); at != std::string::npos) {
            expected.replace(at, 6, ci.Get_ComputerName());
        }
        EXPECT_EQ(ci.Get_ConnectionURI(), expected) << c.what;
    }
}

// Snapshot of what a URI can fill, compared as a whole so that an unexpected side effect on
// another property also fails. Cases initialise it by position, so the field order matters. The
// two hosts come last and default to empty, which lets serial cases leave them out.
struct ConnectionProperties {
    int type;
    int baudRate;
    std::string comPath;
    int protocol;
    int timeout;
    int tcpPort;
    std::string ipAddress = {};
    std::string computerName = {};
    // The defaulted operator compares every field, so a field added later takes part
    // automatically.
    bool operator==(const ConnectionProperties&) const = default;
};

// Lets a failed comparison print the field values. A new field has to be added here by hand to be
// visible in the message.
std::ostream& operator<<(std::ostream& out, const ConnectionProperties& p) {
    return out << p.type << ' ' << p.baudRate << ' ' << p.comPath << ' ' << p.protocol << ' '
               << p.timeout << ' ' << p.tcpPort << ' ' << p.ipAddress << ' ' << p.computerName;
}

// The order of these values must match the fields of ConnectionProperties; several are plain int,
// so swapping two would still compile.
ConnectionProperties read(classic_interface& ci) {
    return {static_cast<int>(ci.Get_ConnectionType()),
            ci.Get_BaudRate(),
            ci.impl().ComPath.get(),
            ci.Get_ProtocolType(),
            ci.Get_Timeout(),
            ci.Get_TCPPort(),
            ci.Get_IPAddress(),
            ci.Get_ComputerName()};
}

// Every case starts from BaudRate 3, ProtocolType 1 and Timeout 777, so that what the URI
// leaves alone shows.
TEST(ConnectionUri, SettingTheUriFillsTheProperties) {
    struct Case {
        std::string uri;
        ConnectionProperties expected;  // empty host texts: the defaults
    };
    // A serial URI without a baudrate means 4800, index 1, but a speed outside the table, such as
    // 14400, leaves the index at 3. A missing protocol resets to 0, while a missing timeout keeps
    // 777. Scheme and protocol are matched by case: "TCP" and "ssl" leave type, path and hosts
    // alone but still apply timeout and protocol, and "V2" counts as 0. A tcp host goes into both
    // host properties.
    const Case cases[] = {
        {"serial://COM7?baudrate=2400&timeout=5000&protocol=v2", {0, 0, "COM7", 1, 5000, 7778}},
        {"serial://COM7", {0, 1, "COM7", 0, 777, 7778}},
        {"serial://COM7?baudrate=1200", {0, 3, "COM7", 0, 777, 7778}},
        {"serial://COM7?baudrate=14400", {0, 3, "COM7", 0, 777, 7778}},
        {"serial:///dev/ttyUSB0?baudrate=115200", {0, 6, "/dev/ttyUSB0", 0, 777, 7778}},
        {"tcp://h.example:5555?timeout=3000&protocol=v2",
         {6, 3, "COM0", 1, 3000, 5555, "h.example", "h.example"}},
        {"TCP://h.example:5555?timeout=3000", {0, 3, "COM0", 0, 3000, 7778}},
        {"ssl://h.example:443?protocol=v2", {0, 3, "COM0", 1, 777, 7778}},
        {"serial://COM2?protocol=V2", {0, 1, "COM2", 0, 777, 7778}},
    };
    for (const auto& c : cases) {
        classic_interface ci("uri-parse");
        // These setters rebuild the URI as they go; the Set_ConnectionURI below then replaces that
        // text.
        ci.Set_BaudRate(3);
        ci.Set_ProtocolType(1);
        ci.Set_Timeout(777);
        ConnectionProperties expected = c.expected;
        // The defaults have to be read before the URI is set. Read afterwards, they would be
        // compared with themselves.
        if (expected.ipAddress.empty()) expected.ipAddress = ci.Get_IPAddress();
        if (expected.computerName.empty()) expected.computerName = ci.Get_ComputerName();
        ci.Set_ConnectionURI(c.uri);
        // The given text is kept word for word, not normalised into the builder's order.
        EXPECT_EQ(ci.Get_ConnectionURI(), c.uri);
        EXPECT_EQ(read(ci), expected) << c.uri;
        // The URI fills the port path only: even COM7 leaves ComNumber at 0.
        EXPECT_EQ(ci.Get_ComNumber(), 0) << c.uri;
    }
}

// A URI the builder wrote reads back into the same properties, which build the same text.
TEST(ConnectionUri, BuiltTextsReadBackUnchanged) {
    const std::vector<std::vector<Step>> setups{
        {[](auto& ci) { ci.Set_ComNumber(4); }, [](auto& ci) { ci.Set_BaudRate(5); }},
        {[](auto& ci) { ci.Set_ProtocolType(1); }, [](auto& ci) { ci.Set_Timeout(250); }},
        {[](auto& ci) { ci.Set_ConnectionType(ConnectionType::Tcp); },
         [](auto& ci) { ci.Set_ComputerName("127.0.0.1"); },
         [](auto& ci) { ci.Set_TCPPort(40000); }},
    };
    for (const auto& setup : setups) {
        classic_interface built("uri-a");
        for (const auto& step : setup) step(built);
        const std::string text = built.Get_ConnectionURI();

        // A second instance starts from defaults, so anything the text fails to carry is lost and
        // shows in the rebuilt URI.
        classic_interface parsed("uri-b");
        parsed.Set_ConnectionURI(text);
        parsed.Set_PortNumber(0);  // rebuilds from the properties alone
        // Without the rebuild just above, this would only return the string that was set.
        EXPECT_EQ(parsed.Get_ConnectionURI(), text);
    }
}

// A port name that begins like an IPv4 address is read back whole from the URI built from it.
TEST(ConnectionUri, NameThatBeginsLikeAnAddressReadsBackWhole) {
    // The first text gives a port path and has no slashes after the scheme; the second gives a
    // host with a port.
    for (const std::string text : {"serial:10.0.0.1rse", "tcp://10.0.0.1.nip.io:7000"}) {
        SCOPED_TRACE(text);
        classic_interface ci("uri-name");
        ci.Set_ConnectionURI(text);
        ci.Set_PortNumber(0);  // rebuilds from the properties alone
        const std::string rebuilt = ci.Get_ConnectionURI();
        // Joins path, host and port into one string, so that a single comparison after the second
        // parse covers all three.
        const std::string device = ci.impl().ComPath.get() + "|" + ci.Get_ComputerName() + "|" +
                                   std::to_string(ci.Get_TCPPort());
        ci.Set_ConnectionURI(rebuilt);
        EXPECT_EQ(ci.Get_ConnectionURI(), rebuilt);
        EXPECT_EQ(ci.impl().ComPath.get() + "|" + ci.Get_ComputerName() + "|" +
                      std::to_string(ci.Get_TCPPort()),
                  device);
    }
    // The loop compares one parse with another, so a name cut short the same way both times would
    // pass. These checks pin the actual host and port.
    classic_interface ci("uri-name-tcp");
    ci.Set_ConnectionURI("tcp://10.0.0.1.nip.io:7000");
    EXPECT_EQ(ci.Get_ComputerName(), "10.0.0.1.nip.io");
    EXPECT_EQ(ci.Get_TCPPort(), 7000);
}

TEST(ConnectionUri, TextThatIsNoUriChangesNothing) {
    classic_interface ci("uri-bad");
    std::vector<std::string> written;
    ci.setWrittenCallback([&](const std::string& name) { written.push_back(name); });
    // Neither text is accepted: the first has no scheme and the second has a space in the host. A
    // rejected text does not throw; it is dropped before anything is stored or reported.
    ci.Set_ConnectionURI("COM3");
    ci.Set_ConnectionURI("serial://bad host");
    // The parameters are still in their initial order, so not even a rebuild took place.
    EXPECT_EQ(ci.Get_ConnectionURI(), "serial://COM0?baudrate=4800&timeout=15000");
    EXPECT_TRUE(written.empty());
}

TEST(ConnectionUri, BadNumbersFailTheSetAfterWhatWasWritten) {
    struct Case {
        std::string uri;
        std::string error;
        std::string comPath;  // what the parse reached before it failed
        int protocol;
    };
    // The results show the order of the parse. With a bad timeout the path is already COM7 and the
    // protocol already reset to 0, so both are written before the timeout is read. With a bad
    // baudrate both keep their old values, so the speed is converted before either of them.
    const Case cases[] = {
        {"serial://COM7?timeout=abc", "invalid stoi argument", "COM7", 0},
        {"serial://COM7?timeout=99999999999", "stoi argument out of range", "COM7", 0},
        {"serial://COM7?baudrate=fast&protocol=v1", "invalid stoi argument", "COM0", 1},
    };
    for (const auto& c : cases) {
        classic_interface ci("uri-numbers");
        // Starts from 1 so that a reset to 0 by the parse can be told from an untouched value.
        ci.Set_ProtocolType(1);
        // A try block is used so that the message can be compared too. std::invalid_argument and
        // std::out_of_range both derive from std::logic_error, and ADD_FAILURE covers a set that
        // does not throw.
        try {
            ci.Set_ConnectionURI(c.uri);
            ADD_FAILURE() << c.uri;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.uri;
        }
        // The text is stored before it is parsed and stays after the failure, so here the URI and
        // the properties disagree.
        EXPECT_EQ(ci.Get_ConnectionURI(), c.uri);
        EXPECT_EQ(ci.impl().ComPath.get(), c.comPath) << c.uri;
        EXPECT_EQ(ci.Get_ProtocolType(), c.protocol) << c.uri;
        EXPECT_EQ(ci.Get_Timeout(), 15000) << c.uri;
    }
}

// A BaudRate outside the speed table (a device speed code, a client's slip) never blocks the
// other connection properties: the URI follows them and keeps the speed it named.
TEST(ConnectionUri, SpeedIndexOutsideTheTableKeepsTheSpeed) {
    // Setters that rebuild the URI, run as one list on both a serial and a TCP instance. The host
    // setters matter only to the TCP text.
    const std::vector<Step> setters{
        [](auto& ci) { ci.Set_ComNumber(4); },
        [](auto& ci) { ci.Set_Timeout(2500); },
        [](auto& ci) { ci.Set_ProtocolType(1); },
        [](auto& ci) { ci.Set_ComputerName("host-a"); },
        [](auto& ci) { ci.Set_IPAddress("10.0.0.7"); },
        [](auto& ci) { ci.Set_UseIPAddress(true); },
        [](auto& ci) { ci.Set_TCPPort(7000); },
        [](auto& ci) { ci.Set_PortNumber(2); },
    };
    // The table ends at index 6, so 7 is the first one past it; -1 tests the lower end.
    for (const int index : {7, 9, -1}) {
        classic_interface serial("uri-speed");
        // A valid index first puts 57600 into the URI. The bad index that follows has no speed of
        // its own, so the rebuild takes the one already in the text.
        serial.Set_BaudRate(5);
        EXPECT_NO_THROW(serial.Set_BaudRate(index)) << index;
        EXPECT_EQ(serial.Get_ConnectionURI(),
                  "serial://COM0?timeout=15000&protocol=v1&baudrate=57600");
        for (const auto& set : setters) EXPECT_NO_THROW(set(serial)) << index;
        // The property keeps the bad index as given; only the URI falls back to the earlier speed.
        EXPECT_EQ(serial.Get_BaudRate(), index);
        EXPECT_EQ(serial.Get_ConnectionURI(),
                  "serial://COM4?timeout=2500&protocol=v2&baudrate=57600");
        // A URI without a speed means 4800.
        serial.Set_ConnectionURI("serial://COM2");
        // The speed comes from the current URI, not from the 57600 used earlier. That URI also
        // reset the protocol to v1 and left the timeout at 2500.
        EXPECT_NO_THROW(serial.Set_BaudRate(index));
        EXPECT_EQ(serial.Get_ConnectionURI(),
                  "serial://COM2?timeout=2500&protocol=v1&baudrate=4800");
        // A valid index takes effect at once, whatever bad one came before.
        serial.Set_BaudRate(6);
        EXPECT_EQ(serial.Get_ConnectionURI(),
                  "serial://COM2?timeout=2500&protocol=v1&baudrate=115200");

        classic_interface tcp("uri-speed-tcp");
        // With the type switched to TCP the URI has no baudrate, so there is no speed text for a
        // bad index to keep.
        tcp.Set_ConnectionType(ConnectionType::Tcp);
        EXPECT_NO_THROW(tcp.Set_BaudRate(index));
        for (const auto& set : setters) EXPECT_NO_THROW(set(tcp)) << index;
        // The address is used instead of host-a because the setters turned UseIPAddress on.
        EXPECT_EQ(tcp.Get_ConnectionURI(), "tcp://10.0.0.7:7000?timeout=2500&protocol=v2");
        // Back to serial: the TCP text named no speed.
        tcp.Set_ConnectionType(ConnectionType::Local);
        EXPECT_EQ(tcp.Get_ConnectionURI(), "serial://COM4?timeout=2500&protocol=v2&baudrate=4800");
        // The path, timeout and protocol set while the link was TCP survive the switch; only the
        // speed needs a valid index again.
        tcp.Set_BaudRate(6);
        EXPECT_EQ(tcp.Get_ConnectionURI(),
                  "serial://COM4?timeout=2500&protocol=v2&baudrate=115200");
    }
}

}  // namespace
}  // namespace vestra

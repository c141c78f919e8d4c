// The OFD exchange service against the simulator over TCP and a test OFD server on 127.0.0.1:
// the configuration from the device's OFD table, one exchange with every kind of reply, and the
// background thread.
#include "device/fdo_sender_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/device_properties.hpp"
#include "protocol/exceptions.hpp"
#include "tests/device/device_bench.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/sim/ofd_server.hpp"
#include "tests/sim/ofd_table.hpp"

namespace vestra {
namespace {

using test::DeviceBench;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

// Each byte is seed + 7 * i modulo 256, so pattern(3, 0x51) gives 51 58 5F. As 7 is odd, values
// repeat only after 256 bytes, and two neighbouring blocks of 128 differ, so a swapped or repeated
// block shows up in a comparison.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// A message of 300 bytes in the outbox (three FF31 blocks of at most 128), an OFD table that
// points at `ofdPort` with a timeout of `timeoutSeconds` (the simulated model keeps seconds).
sim::DeviceState exchangeState(std::uint16_t ofdPort, std::uint16_t timeoutSeconds = 2) {
    // The OFD message is the 270 pattern bytes behind a 30-byte header. The timeout written to the
    // table matters only to a service that reads its configuration from the device; tests that
    // pass configFor() set their own limit.
    sim::DeviceState s;
    sim::setOfdTable(s, "127.0.0.1", ofdPort, timeoutSeconds);
    s.fs.outbox = sim::ofdMessage(pattern(270, 3));
    return s;
}

// std::count returns a signed number; the cast lets the result be compared with unsigned literals
// such as 3u without a sign warning.
std::size_t countOf(const std::vector<std::uint16_t>& keys, std::uint16_t key) {
    return static_cast<std::size_t>(std::count(keys.begin(), keys.end(), key));
}

// A port nobody listens on: a server's, after it has gone.
std::uint16_t closedPort() { return sim::OfdServer(sim::OfdScript{}).port(); }

// The configuration is marked valid, so the service uses it as given and does not ask the device
// for one. The final 30 is the password that the exchange test later expects on the buffer
// commands.
FDOSenderConfig configFor(std::uint16_t port, std::uint64_t timeoutMs) {
    return FDOSenderConfig{"127.0.0.1", port, timeoutMs, true, 30};
}

// The same table field is read in two units: a table value of 5 becomes 5000 ms on the default
// state, while 700 stays 700 ms on the classic one. Zero in either unit is replaced by 30000 ms
// and logged.
TEST(OfdConfig, ReadFromTheDevicesOfdTable) {
    struct Case {
        const char* name;
        sim::DeviceState state;
        std::uint16_t tableTimeout;
        std::uint64_t timeoutMs;
        bool zeroWarning;
    };
    std::vector<Case> cases{
        {"kindOneKeepsSeconds", sim::DeviceState{}, 5, 5000, false},
        {"kindOneZero", sim::DeviceState{}, 0, 30000, true},
        {"classicKeepsMilliseconds", test::classicState(), 700, 700, false},
        {"classicZero", test::classicState(), 0, 30000, true},
    };
    // The loop variable is not const because the OFD table is written into the case's own state
    // before the simulator is built from it.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::setOfdTable(c.state, "ofd.example.org", 7790, c.tableTimeout);
        DeviceBench bench(c.state);
        bench.printer->setAutoReconnect(true);
        FDOSenderService service(*bench.printer, defaultFDOSenderConfig(), 15);
        vestra_test::LogLines log;
        const FDOSenderConfig config = service.readConfigFromDevice();
        EXPECT_EQ(config.host, "ofd.example.org");
        EXPECT_EQ(config.port, 7790);
        EXPECT_EQ(config.timeout, c.timeoutMs);
        EXPECT_TRUE(config.valid);
        // The password is the one the device object holds for the system administrator; it is not
        // among the values put into the OFD table above.
        EXPECT_EQ(config.password, bench.printer->getSysAdminPassword());
        // Comparing with the flag checks both directions: the warning must appear for a zero
        // timeout and must be absent for a non-zero one.
        EXPECT_EQ(log.contains("OFD exchange timeout 0, set to 30000ms"), c.zeroWarning);
        EXPECT_TRUE(log.contains("OFD exchange timeout is " + std::to_string(c.timeoutMs) + "ms"));
        // Reading does not change the service's own configuration.
        EXPECT_FALSE(service.getConfig().valid);
    }
}

// A host or port from the device that could not name an OFD server is refused, not used.
TEST(OfdConfig, RefusesAnUnusableHostOrPort) {
    struct Case {
        const char* name;
        std::string host;
        std::uint16_t port;
        const char* text;
    };
    const std::vector<Case> cases{
        {"portZero", "ofd.example.org", 0, "OFD port 0 is outside 1 to 65535"},
        {"hostWithPath", "ofd.example.org/x?y=1", 7790,
         "OFD host \"ofd.example.org/x?y=1\" is neither a host name nor an address"},
        {"emptyHost", "", 7790, "OFD host \"\" is neither a host name nor an address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState s;
        // The timeout of 5 is usable, so the refusal can only come from the host or the port.
        sim::setOfdTable(s, c.host, c.port, 5);
        DeviceBench bench(s);
        bench.printer->setAutoReconnect(true);
        FDOSenderService service(*bench.printer, defaultFDOSenderConfig(), 15);
        try {
            service.readConfigFromDevice();
            // ADD_FAILURE does not leave the test, so the remaining cases still run when one of
            // them fails to throw.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code(), -9);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

// Colons are accepted in IPv6 forms, with or without brackets, but "h:80" is refused, so a host
// cannot bring its own port along. The characters / ? @ and # would start another part of a URI
// and are refused too, as are empty labels and a leading dot or hyphen.
TEST(OfdConfig, HostNamesAndAddresses) {
    for (const char* good : {"ofd.example.org", "localhost", "127.0.0.1", "::1", "[::1]", "fe80::1",
                             "k-server_2.local"}) {
        EXPECT_TRUE(isHostNameOrAddress(good)) << good;
    }
    for (const char* bad :
         {"", "a b", "h/x", "h?x", "u@h", "h:80", ".h", "-h", "a..b", "[]", "h#x"}) {
        EXPECT_FALSE(isHostNameOrAddress(bad)) << bad;
    }
}

// An empty outbox counts as success, result 0. The server has a reply ready, so a connection made
// too early would be seen in its count.
TEST(OfdExchange, EmptyOutboxSendsNothing) {
    sim::OfdServer ofd({sim::ofdMessage(pattern(10, 1))});
    sim::DeviceState s = exchangeState(ofd.port());
    s.fs.outbox.clear();
    DeviceBench bench(s);
    bench.printer->setAutoReconnect(true);
    FDOSenderService service(*bench.printer, configFor(ofd.port(), 2000), 15);
    vestra_test::LogLines log;
    EXPECT_EQ(service.exchangeOnce(), 0);
    EXPECT_TRUE(log.contains("no data to send"));
    EXPECT_EQ(ofd.connectionCount(), 0u);
    // The whole dialogue is the single 0xFF30 request: with nothing announced, no block is read
    // and the OFD is not contacted.
    EXPECT_EQ(bench.requestKeys(), (std::vector<std::uint16_t>{0xFF30}));
}

// One exchange per kind of reply: the message the server receives, what reaches the storage,
// and the result with its log line.
TEST(OfdExchange, CarriesTheMessageAndStoresExactlyAWholeReply) {
    struct Case {
        const char* name;
        sim::OfdScript script;
        int result;
        std::optional<std::string> line;
    };
    // With its header this reply is 230 bytes long, so storing it takes two blocks, one of 128 and
    // one of 102.
    const Bytes whole = sim::ofdMessage(pattern(200, 0x51));
    // The log lines count the 30-byte header on both sides. A reply declaring 100 body bytes but
    // carrying 50 is reported as 80 < 130, and one declaring 10 but carrying 20 as 50 > 40. The
    // last case has 20 bytes in all, less than a header, so there is no declared length to compare
    // with.
    const std::vector<Case> cases{
        {"whole", {whole}, 0, "exchange successful"},
        {"threeWrites", {whole, 3, milliseconds(40)}, 0, "exchange successful"},
        {"headerSplit", {sim::ofdMessage(pattern(2, 9)), 2}, 0, "exchange successful"},
        {"emptyBody", {sim::ofdMessage({})}, 0, "exchange successful"},
        {"shorter",
         {sim::ofdMessageDeclaring(100, 50)},
         -1,
         "FDO sent less data, then declared in header 80 < 130"},
        {"longer",
         {sim::ofdMessageDeclaring(10, 20)},
         -1,
         "FDO sent more data, than declared in header 50 > 40"},
        {"headerOnlyPart", {Bytes(20, 0x11)}, -1, "exchange failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server comes first because its port goes into both the device's table and the
        // service configuration.
        sim::OfdServer ofd(c.script);
        sim::DeviceState s = exchangeState(ofd.port());
        // A marker byte in the inbox tells an untouched inbox from one that a rejected reply has
        // emptied or overwritten.
        s.fs.inbox = {0xEE};
        DeviceBench bench(s);
        bench.printer->setAutoReconnect(true);
        FDOSenderService service(*bench.printer, configFor(ofd.port(), 2000), 15);
        vestra_test::LogLines log;
        EXPECT_EQ(service.exchangeOnce(), c.result);
        if (c.line) {
            EXPECT_TRUE(log.contains(*c.line)) << *c.line;
        }
        EXPECT_TRUE(
            log.contains("connection to 127.0.0.1:" + std::to_string(ofd.port()) + " opened "));
        ASSERT_EQ(ofd.messages().size(), 1u);
        EXPECT_EQ(ofd.messages()[0], s.fs.outbox);
        const auto keys = bench.requestKeys();
        // The 300 bytes of the outbox are read as 128 + 128 + 44, whatever the reply turns out to
        // be.
        EXPECT_EQ(countOf(keys, 0xFF31), 3u);
        const sim::DeviceState after = bench.device.state();
        if (c.result == 0) {
            EXPECT_EQ(after.fs.inbox, c.script.reply);
            EXPECT_EQ(after.fs.inboxLength, c.script.reply.size());
            EXPECT_EQ(countOf(keys, 0xFF32), 1u);
            // Adding 127 before dividing rounds up to whole blocks: 230 bytes give 357 / 128 = 2,
            // and a bare header of 30 bytes gives 157 / 128 = 1.
            EXPECT_EQ(countOf(keys, 0xFF33), (c.script.reply.size() + 127) / 128);
            EXPECT_TRUE(service.lastFailure().empty());
        } else {
            EXPECT_EQ(after.fs.inbox, Bytes{0xEE});
            // The reply's length is checked before 0xFF32 is sent, so a reply of the wrong length
            // leaves the storage as it was.
            EXPECT_EQ(countOf(keys, 0xFF32), 0u);
            EXPECT_FALSE(service.lastFailure().empty());
        }
        // Every buffer command ran under the configured password.
        for (const auto& r : bench.device.requests()) {
            if (r.code >= 0xFF30 && r.code <= 0xFF33) {
                EXPECT_EQ(r.password, 30u);
            }
        }
    }
}

// The whole exchange, from the connection on, is bounded by the configured timeout.
TEST(OfdExchange, SilentServerFailsWithinTheTimeout) {
    sim::OfdScript silent;
    silent.silent = true;
    sim::OfdServer ofd(silent);
    DeviceBench bench(exchangeState(ofd.port()));
    bench.printer->setAutoReconnect(true);
    FDOSenderService service(*bench.printer, configFor(ofd.port(), 300), 15);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(service.exchangeOnce(), -1);
    const auto took = std::chrono::steady_clock::now() - begin;
    // The lower bound shows that the service really waited, with 50 ms of slack below the
    // configured 300. The upper bound equals the 2 s written in the device's table, so waiting by
    // the table instead of the configuration would fail here.
    EXPECT_GE(took, milliseconds(250));
    EXPECT_LT(took, milliseconds(2000));
    EXPECT_EQ(ofd.messages().size(), 1u);
    EXPECT_EQ(service.lastFailure(), "no reply from the OFD within 300 ms");
    EXPECT_EQ(countOf(bench.requestKeys(), 0xFF32), 0u);
}

// Each case makes the simulator fail at another step of the exchange. The first two stop while the
// outbox is being read, before the OFD is contacted; the other two stop after the reply has
// arrived, while it is being stored.
TEST(OfdExchange, FailuresAroundTheStorage) {
    struct Case {
        const char* name;
        std::function<void(sim::DeviceSimulator&)> prepare;
        std::string line;
        bool connects;
        // The exchange fails with the refusing command's own result, not as a failed link.
        CommandResult result;
    };
    const std::vector<Case> cases{
        // The storage refusing its message is a failed exchange, not "nothing to send".
        {"outboxRefused",
         [](sim::DeviceSimulator& d) {
             d.overrideAnswer(0xFF30, sim::Answer{0x02, {}});
         },
         "getData: ",
         false,
         {0x02, ResultMaker::device}},
        {"blockRefused",
         [](sim::DeviceSimulator& d) {
             d.overrideAnswer(0xFF31, sim::Answer{0x09, {}});
         },
         "getData: ",
         false,
         {0x09, ResultMaker::device}},
        {"replyRefused",
         [](sim::DeviceSimulator& d) {
             d.overrideAnswer(0xFF33, sim::Answer{0x09, {}});
         },
         "putData:",
         true,
         {0x09, ResultMaker::device}},
        {"replyBlockZero",
         [](sim::DeviceSimulator& d) {
             // A block size of zero would leave no way to cut the reply into blocks. The driver
             // detects this itself, hence -9 with the driver as its source instead of a code from
             // the device.
             d.updateState([](sim::DeviceState& s) { s.fs.inboxMaxBlock = 0; });
         },
         "putData:max block size can't be 0",
         true,
         {-9, ResultMaker::driver}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::OfdServer ofd({sim::ofdMessage(pattern(40, 1))});
        DeviceBench bench(exchangeState(ofd.port()));
        c.prepare(bench.device);
        bench.printer->setAutoReconnect(true);
        FDOSenderService service(*bench.printer, configFor(ofd.port(), 2000), 15);
        vestra_test::LogLines log;
        // The return value is the code of the step that failed, for example 2 for a refused
        // 0xFF30, and not the -1 used when the link or the reply fails.
        EXPECT_EQ(service.exchangeOnce(), c.result.code);
        EXPECT_EQ(service.lastResult(), c.result);
        EXPECT_TRUE(log.containsPart(c.line));
        EXPECT_EQ(ofd.connectionCount() > 0, c.connects);
        // A reply that could not be stored completely must not show up in the inbox, even though
        // the OFD has already answered.
        EXPECT_TRUE(bench.device.state().fs.inbox.empty());
    }
}

TEST(OfdExchange, UnreachableOrUnusableServer) {
    struct Case {
        const char* name;
        FDOSenderConfig config;
        std::string failure;
    };
    // The temporary server is destroyed before this line ends, so only its port number is left.
    const std::uint16_t port = closedPort();
    const std::vector<Case> cases{
        {"nobodyListens", configFor(port, 1000),
         "connection to 127.0.0.1:" + std::to_string(port) + " failed"},
        {"portZero", FDOSenderConfig{"127.0.0.1", 0, 1000, true, 30},
         "OFD port 0 is outside 1 to 65535"},
        {"portTooLarge", FDOSenderConfig{"127.0.0.1", 70000, 1000, true, 30},
         "OFD port 70000 is outside 1 to 65535"},
        {"uriInHost", FDOSenderConfig{"127.0.0.1:9/x?timeout=1", 7790, 1000, true, 30},
         "OFD host \"127.0.0.1:9/x?timeout=1\" is neither a host name nor an address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The outbox holds a message, so the exchange gets past the "no data to send" exit and
        // reaches the check of host and port.
        DeviceBench bench(exchangeState(port));
        bench.printer->setAutoReconnect(true);
        FDOSenderService service(*bench.printer, c.config, 15);
        vestra_test::LogLines log;
        EXPECT_EQ(service.exchangeOnce(), -1);
        EXPECT_EQ(service.lastFailure(), c.failure);
        EXPECT_TRUE(bench.device.state().fs.inbox.empty());
    }
}

// ---- The background thread ----

struct ThreadBench {
    explicit ThreadBench(bool supported = true, sim::OfdScript script = {})
        : ofd(script.reply.empty() ? sim::OfdScript{sim::ofdMessage(pattern(40, 1))} : script),
          bench(state(supported)) {
        bench.printer->setAutoReconnect(true);
    }
    // exchangeState() has already written the table; the second call writes it again to set
    // whether the device supports the exchange.
    sim::DeviceState state(bool supported) {
        sim::DeviceState s = exchangeState(ofd.port());
        sim::setOfdTable(s, "127.0.0.1", ofd.port(), 2, supported);
        return s;
    }
    // The order of these two members matters. The server is constructed first, since state() asks
    // it for the port while the bench is being initialised, and it is destroyed last, after the
    // device object that may still be talking to it.
    sim::OfdServer ofd;
    DeviceBench bench;
};

TEST(OfdExchangeThread, StartsOnceExchangesAndStops) {
    ThreadBench t;
    const Bytes first = t.bench.device.state().fs.outbox;
    const Bytes second = sim::ofdMessage(pattern(90, 0x33));
    // The second message waits behind the one in the outbox and can be sent only after the first
    // has been exchanged, which gives the thread work for a second period.
    t.bench.device.updateState([&](sim::DeviceState& s) { s.fs.outboxQueue.push_back(second); });
    FDOSenderService service(*t.bench.printer, defaultFDOSenderConfig(), 0);
    vestra_test::LogLines log;
    EXPECT_TRUE(service.start());
    // Starting again while the thread runs also reports success, but must not create another
    // thread; the message count after the pause below checks that.
    EXPECT_TRUE(service.start());
    EXPECT_TRUE(service.isRunning());
    EXPECT_TRUE(log.contains("invalid config, trying to get from device"));
    EXPECT_TRUE(log.contains("OFD exchange period 0 s, set to 1 s"));
    ASSERT_TRUE(t.ofd.waitForMessages(1, milliseconds(5000)));
    // A second thread would have sent a second message at once; a period of 0 waits 1 s.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(t.ofd.messages().size(), 1u);
    EXPECT_TRUE(service.getConfig().valid);
    EXPECT_EQ(service.getConfig().port, t.ofd.port());
    // The next period brings the next message; then the outbox is empty.
    ASSERT_TRUE(t.ofd.waitForMessages(2, milliseconds(5000)));
    EXPECT_EQ(t.ofd.messages(), (std::vector<Bytes>{first, second}));
    const auto begin = std::chrono::steady_clock::now();
    service.stop();
    // The stop must finish within the length of one period, so the thread may not stay asleep
    // until a full period has passed.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, milliseconds(1000));
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(log.contains("stopping"));
    // A second stop finds no running thread and must return quietly.
    service.stop();
    const std::size_t sent = t.ofd.messages().size();
    std::this_thread::sleep_for(milliseconds(1200));
    EXPECT_EQ(t.ofd.messages().size(), sent);
}

TEST(OfdExchangeThread, DoesNotStartWhereItCannotRun) {
    struct Case {
        const char* name;
        bool supported;
        std::function<void(sim::DeviceSimulator&)> prepare;
        const char* line;
    };
    const std::vector<Case> cases{
        {"noExchangeSupport", false, [](sim::DeviceSimulator&) {}, "EoD not supported by device"},
        {"noOfdTable", true,
         [](sim::DeviceSimulator& d) {
             // The device still reports support for the exchange, but the table that holds host
             // and port is gone, so the start fails one step later, when the configuration is
             // read.
             d.updateState([](sim::DeviceState& s) { s.tables.erase(s.wide.optional[1]); });
         },
         "unable to get OFD config: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadBench t(c.supported);
        c.prepare(t.bench.device);
        FDOSenderService service(*t.bench.printer, defaultFDOSenderConfig(), 1);
        vestra_test::LogLines log;
        EXPECT_FALSE(service.start());
        EXPECT_FALSE(service.isRunning());
        EXPECT_TRUE(log.containsPart(c.line));
        // The pause gives a thread started by mistake time to betray itself through a 0xFF30
        // request or a connection.
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(countOf(t.bench.requestKeys(), 0xFF30), 0u);
        EXPECT_EQ(t.ofd.connectionCount(), 0u);
        service.stop();
    }
}

// When support cannot be checked at start, the thread checks again itself; a device that then
// turns out to have no exchange support ends the thread without sending anything, and the next
// start does not pretend a thread runs.
TEST(OfdExchangeThread, EndsByItselfOnADeviceWithoutSupport) {
    ThreadBench t(false);
    // Refusing 0xF7 makes the support check fail without an answer either way, so start() goes
    // ahead and returns true.
    t.bench.device.overrideAnswer(0xF7, sim::Answer{0x01, {}});
    FDOSenderService service(*t.bench.printer, configFor(t.ofd.port(), 1000), 1);
    vestra_test::LogLines log;
    EXPECT_TRUE(service.start());
    EXPECT_TRUE(log.containsPart("Unable to check if EoD supported: "));
    // With the override gone, the thread's own check gets a real answer, which is that the device
    // has no support.
    t.bench.device.clearOverrides();
    // The end of the thread is polled for, with a limit of 5 s so that a thread that never ends
    // fails the test instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + milliseconds(5000);
    while (service.isRunning() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(log.contains("EoD not supported by device"));
    EXPECT_EQ(countOf(t.bench.requestKeys(), 0xFF30), 0u);
    EXPECT_EQ(t.ofd.connectionCount(), 0u);
    EXPECT_FALSE(service.start());
    service.stop();
}

TEST(OfdExchangeThread, DeviceObjectStartsAndStopsItsService) {
    ThreadBench t;
    KorvelFiscalPrinter& device = *t.bench.printer;
    // Before the first start the device object shows a default configuration that is not valid;
    // starting the exchange replaces it with the one read from the OFD table.
    EXPECT_FALSE(device.getOfdConfig().valid);
    EXPECT_EQ(device.getOfdConfig().timeout, 100u);
    EXPECT_TRUE(device.startOfdExchange(1));
    ASSERT_TRUE(t.ofd.waitForMessages(1, milliseconds(5000)));
    EXPECT_TRUE(device.getOfdConfig().valid);
    device.stopOfdExchange();
    device.stopOfdExchange();
    // Destroying the device object with a running thread stops it first.
    EXPECT_TRUE(device.startOfdExchange(1));
    // Only the device object goes away here. The simulator and the OFD server live on in the
    // bench, so the thread can finish a command in progress. The reference taken above must not be
    // used after this.
    t.bench.printer.reset();
}

}  // namespace
}  // namespace vestra

// Raw commands, data dumps and the OFD exchange on demand, against the simulator over TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "tests/classic/classic_bench.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/sim/ofd_server.hpp"

namespace vestra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ClassicBench;

constexpr auto kHex = BinaryConversion::BINARY_CONVERSION_HEX;
constexpr auto kRaw = BinaryConversion::BINARY_CONVERSION_NONE;

// The model answer (FC) of the simulator's default state.
const std::string kModelAnswer = "FC 00 00 00 01 02 05 00 53 49 4D 2D 30 31 00";

// A bench already connected. The requests made by Connect are dropped, so a test sees only what it
// caused itself. The constructor uses EXPECT because ASSERT returns from the function, which a
// constructor does not allow.
struct Connected : ClassicBench {
    Connected() {
        EXPECT_EQ(ci.Connect(), 0) << ci.Get_ResultCodeDescription();
        device.clearRequests();
    }

    // Sends `request` as hex text; the result code.
    int exchange(const std::string& request) {
        // The conversion stays at hex after the call, so Get_TransferBytes returns the answer as
        // hex text too.
        ci.Set_BinaryConversion(kHex);
        ci.Set_TransferBytes(request);
        return ci.ExchangeBytes();
    }

    // The bytes of each request as the device got them, beginning with the command code: `FC`
    // arrives as {0xFC}.
    std::vector<Bytes> rawRequests() const {
        std::vector<Bytes> raw;
        for (const auto& r : device.requests()) raw.push_back(r.raw);
        return raw;
    }
};

TEST(ExchangeBytes, HexRequestsAndAnswers) {
    struct Case {
        const char* request;
        Bytes sent;
        std::string answer;
    };
    // The hex reader takes either letter case, ignores blanks even inside a pair (`F C` is FC) and
    // drops a last digit without a partner (`FC0` is FC too).
    const Case cases[] = {
        {"FC", {0xFC}, kModelAnswer},
        {"fc", {0xFC}, kModelAnswer},
        {"F C", {0xFC}, kModelAnswer},
        {"FC0", {0xFC}, kModelAnswer},
        // An answer without data: the code and the result, no trailing blank.
        {"03 1E 00 00 00", {0x03, 0x1E, 0, 0, 0}, "03 00"},
        // A two-byte code comes back whole.
        {"FF 04 1E 00 00 00", {0xFF, 0x04, 0x1E, 0, 0, 0}, "FF 04 00"},
    };
    Connected bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // One connection serves all cases, so the list is emptied to leave exactly one request to
        // compare.
        bench.device.clearRequests();
        ASSERT_EQ(bench.exchange(c.request), 0) << bench.ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.rawRequests(), std::vector<Bytes>{c.sent});
        const std::string answer = bench.ci.Get_TransferBytes();
        // Only the beginning is compared here, as the FF 04 answer goes on with data the table
        // does not spell out. A shorter answer fails the comparison rather than throwing, since
        // substr starts at 0.
        EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer);
        // For the one-byte codes the table holds the whole answer, so extra data or a trailing
        // blank fails here.
        if (c.sent[0] != 0xFF) {
            EXPECT_EQ(answer, c.answer);
        }
    }
}

TEST(ExchangeBytes, RawBytesInAndOut) {
    Connected bench;
    bench.ci.Set_BinaryConversion(kRaw);
    // The length is given because the request contains zero bytes; built from the literal alone,
    // the string would end after \x1E with 2 bytes instead of 5.
    bench.ci.Set_TransferBytes(std::string("\x03\x1E\x00\x00\x00", 5));
    ASSERT_EQ(bench.ci.ExchangeBytes(), 0);
    EXPECT_EQ(bench.ci.Get_TransferBytes(), std::string("\x03\x00", 2));

    bench.ci.Set_TransferBytes("\xFC");
    ASSERT_EQ(bench.ci.ExchangeBytes(), 0);
    const std::string answer = bench.ci.Get_TransferBytes();
    // Code and result take 2 bytes and the data 13, together the same 15 bytes that kModelAnswer
    // spells in hex. The zeros again call for explicit lengths.
    EXPECT_EQ(answer.substr(0, 2), std::string("\xFC\x00", 2));
    EXPECT_EQ(answer.substr(2), std::string("\x00\x00\x01\x02\x05\x00SIM-01\x00", 13));
}

// The first three requests are refused by the driver with 126 and not sent: no text, no hex
// digits, and FF, which is just the first half of a two-byte code. The last one reaches the
// device, which answers 79. In each case the property still holds the request and not an answer.
TEST(ExchangeBytes, FailuresLeaveTheBytesAlone) {
    struct Case {
        const char* request;
        int code;
        std::size_t sent;
    };
    // The password is four bytes, lowest first, so 63 00 00 00 is 0x63 = 99.
    const Case cases[] = {
        {"", 126, 0},
        {"xyz", 126, 0},
        {"FF", 126, 0},
        // Password 99 is none the device knows.
        {"11 63 00 00 00", 79, 1},
    };
    Connected bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        bench.device.clearRequests();
        EXPECT_EQ(bench.exchange(c.request), c.code);
        EXPECT_EQ(bench.ci.Get_ResultCode(), c.code);
        EXPECT_EQ(bench.ci.Get_TransferBytes(), c.request);
        // Counts 0x11 alone, because after a refusal the driver may also ask the device for its
        // error text, and that request is not the subject here.
        const auto codes = bench.requestCodes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x11), static_cast<long>(c.sent));
    }
}

// The operator password inside a raw command shows neither in the call trace nor in the
// transport's hex trace.
TEST(ExchangeBytes, PasswordBytesStayOutOfTheLog) {
    if (std::getenv("VESTRA_LOG_FLAGS") != nullptr) {
        GTEST_SKIP() << "the hex trace is on only when VESTRA_LOG_FLAGS is unset";
    }
    for (const auto protocol : {sim::Protocol::V1, sim::Protocol::V2}) {
        SCOPED_TRACE(protocol == sim::Protocol::V1 ? "V1" : "V2");
        sim::DeviceState state;
        // The key 0x0B0A0908 travels lowest byte first as 08 09 0A 0B, the bytes sent below. They
        // are all different, so a leak is easy to recognise in a trace.
        state.passwords[0x0B0A0908] = 7;
        ClassicBench bench(state, protocol);
        ASSERT_EQ(bench.ci.Connect(), 0);
        vestra_test::LogLines log;
        bench.ci.Set_BinaryConversion(kHex);
        bench.ci.Set_TransferBytes("11 08 09 0A 0B");
        ASSERT_EQ(bench.ci.ExchangeBytes(), 0) << bench.ci.Get_ResultCodeDescription();
        // The two traces hide it differently: the call trace replaces the whole argument, the hex
        // trace masks just the four password bytes.
        EXPECT_TRUE(log.contains("Set_TransferBytes(`***`)"));
        EXPECT_TRUE(log.containsPart("** ** ** **"));
        // Both letter cases are searched, as a trace may print hex either way.
        for (const std::string& line : log.texts()) {
            EXPECT_EQ(line.find("08 09 0A 0B"), std::string::npos) << line;
            EXPECT_EQ(line.find("08 09 0a 0b"), std::string::npos) << line;
        }
    }
}

TEST(DataDump, BlocksOneByOneThenInterrupted) {
    sim::DeviceState state;
    state.dumpBlocks[1] = {{0x0A, 0xFF, 0x00, 0x41}, {0x42}};
    Connected bench;
    // The blocks go in after connecting, since Connected takes no starting state.
    bench.device.updateState([&](sim::DeviceState& s) { s.dumpBlocks = state.dumpBlocks; });
    // Command 01, password 1E 00 00 00 (30), then device 1, the key under which the blocks were
    // stored. The answer is code 01, result 00 and the block count 02 00, low byte first: 2
    // blocks.
    ASSERT_EQ(bench.exchange("01 1E 00 00 00 01"), 0);
    EXPECT_EQ(bench.ci.Get_TransferBytes(), "01 00 02 00");

    const struct {
        int number;
        std::string block;
        const char* hex;
    } blocks[] = {{0, std::string("\x0A\xFF\x00\x41", 4), "0A FF 00 41"}, {1, "B", "42"}};
    // Each GetData fetches the next block, numbered from 0. The first block holds a line feed, FF
    // and a zero, which must come through as raw bytes; hence the string with a length.
    for (const auto& b : blocks) {
        ASSERT_EQ(bench.ci.GetData(), 0) << bench.ci.Get_ResultCodeDescription();
        EXPECT_EQ(bench.ci.Get_DeviceCode(), 1);
        EXPECT_EQ(bench.ci.Get_DeviceCodeDescription(), "FM1");
        EXPECT_EQ(bench.ci.Get_DataBlockNumber(), b.number);
        EXPECT_EQ(bench.ci.Get_DataBlock(), b.block);
        EXPECT_EQ(bench.ci.Get_DataBlockHex(), b.hex);
    }
    // Past the last block the device refuses, and the outputs stay.
    EXPECT_EQ(bench.ci.GetData(), 51);
    // Still 1, the number of the last block read.
    EXPECT_EQ(bench.ci.Get_DataBlockNumber(), 1);

    EXPECT_EQ(bench.ci.InterruptDataStream(), 0);
    // The device has forgotten the dump, so the next GetData is refused with the same 51 as a read
    // past the end.
    EXPECT_FALSE(bench.device.state().dumpDevice.has_value());
    EXPECT_EQ(bench.ci.GetData(), 51);
}

// Bytes that climb by 7 and wrap at 256: seed 3 gives 3, 10, 17, and at index 37 the sum 262
// becomes 6. As 7 is odd, no value repeats within 256 bytes, so a lost or shifted byte shows up in
// a comparison.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// Puts `outbox` into the fiscal storage after connecting, which adds no request to the list. The
// port is left to each test because the server's port is known only once it runs.
struct OfdBench : Connected {
    explicit OfdBench(const Bytes& outbox) {
        device.updateState([&](sim::DeviceState& s) { s.fs.outbox = outbox; });
        ci.Set_OFDServer("127.0.0.1");
        ci.Set_Timeout(3000);
    }
};

TEST(OFDExchange, CarriesOneMessageAndItsReply) {
    const Bytes message = sim::ofdMessage(pattern(150, 3));
    const Bytes reply = sim::ofdMessage(pattern(40, 9));
    sim::OfdServer ofd({reply});
    OfdBench bench(message);
    bench.ci.Set_OFDPort(ofd.port());
    bench.ci.Set_SysAdminPassword(29);
    ASSERT_EQ(bench.ci.OFDExchange(), 0) << bench.ci.Get_ResultCodeDescription();
    // The exchange must use the system administrator's password in all its requests, not the
    // operator's.
    for (const auto& r : bench.device.requests()) EXPECT_EQ(r.password, 29u);
    // Exactly one message, equal byte for byte to the outbox; the server's reply must then end up
    // in the storage's inbox.
    EXPECT_EQ(ofd.messages(), std::vector<Bytes>{message});
    EXPECT_EQ(bench.device.state().fs.inbox, reply);
    const auto codes = bench.requestCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0xFF32), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0xFF33), codes.end());
}

// An empty outbox is a success. The server is running with a reply ready, so a count of 0 means
// the driver did not try, not that it could not connect.
TEST(OFDExchange, NothingToSendConnectsNowhere) {
    sim::OfdServer ofd({sim::ofdMessage({})});
    OfdBench bench({});
    bench.ci.Set_OFDPort(ofd.port());
    EXPECT_EQ(bench.ci.OFDExchange(), 0);
    EXPECT_EQ(ofd.connectionCount(), 0u);
}

TEST(OFDExchange, ServerDownFailsWithItsReason) {
    // The temporary server lives only to the end of this statement, leaving a port where nobody
    // listens any more.
    const std::uint16_t port = sim::OfdServer(sim::OfdScript{}).port();
    OfdBench bench(sim::ofdMessage(pattern(20, 1)));
    bench.ci.Set_OFDPort(port);
    vestra_test::LogLines log;
    EXPECT_EQ(bench.ci.OFDExchange(), -1);
    EXPECT_TRUE(
        log.contains("OFDExchange: connection to 127.0.0.1:" + std::to_string(port) + " failed"));
}

TEST(OFDExchange, UnusableSettingsConnectNothing) {
    struct Case {
        const char* host;
        int port;
        int timeout;
        const char* text;
    };
    // Each case spoils one setting and keeps the others usable, so the text names the property at
    // fault. Ports are refused on both sides of the range: 0, and 65536, one more than 16 bits
    // hold.
    const Case cases[] = {
        {"a b", 7790, 3000, "Invalid property OFDServer"},
        {"", 7790, 3000, "Invalid property OFDServer"},
        {"127.0.0.1", 0, 3000, "Invalid property OFDPort"},
        {"127.0.0.1", 65536, 3000, "Invalid property OFDPort"},
        {"127.0.0.1", 7790, 0, "Invalid property Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The outbox is filled so that a call which overlooked the bad setting would have
        // something to send and could not pass as an empty exchange.
        OfdBench bench(sim::ofdMessage(pattern(20, 1)));
        bench.ci.Set_OFDServer(c.host);
        bench.ci.Set_OFDPort(c.port);
        bench.ci.Set_Timeout(c.timeout);
        EXPECT_EQ(bench.ci.OFDExchange(), -9);
        EXPECT_EQ(bench.ci.Get_ResultCodeDescription(), c.text);
        // The settings are checked before the device is even asked for its outgoing data.
        EXPECT_TRUE(bench.device.requests().empty());
    }
}

}  // namespace
}  // namespace vestra

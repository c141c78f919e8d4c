/*
 * Pins how connection URIs are read and written. Tables of texts go through getProtocolFromString,
 * and the protocol that comes back is inspected by dynamic_cast and its getters; other tables call
 * the query, scheme, path and host helpers directly. The log test captures lines in an object that
 * must exist before the calls it observes. The last tests cover the lifetime of a parsed URI and
 * the exact text built for discovered devices.
 */
#include "protocol/protocol_uri.hpp"

#include <gtest/gtest.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <boost/url/url_view.hpp>

#include "linkwork/io_layer.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"
#include "tests/protocol/log_lines.hpp"
#include "tests/protocol/pin_test_log.hpp"

namespace vestra {
namespace protocol_uri_test {

// A timeout that is empty, negative, not a number or too large for 64 bits gives the default
// 15000. ack_timeout falls back to the effective timeout, not to 15000: timeout=2000&ack_timeout=x
// gives 2000 for both. Values are case-sensitive, so protocol=V2 and plain_transfer=AUTO have no
// effect, and a text that is no URI still yields a V1 protocol.
TEST(ProtocolUri, BuildsTheProtocolTheUriNamesWithItsSettings) {
    struct Case {
        const char* uri;
        bool v2;
        std::int64_t timeout;
        std::int64_t ackTimeout;  // V1 only
        std::int32_t checkState;  // V1 only
        bool plainAuto;           // V1 only
    } cases[] = {
        {"tcp://127.0.0.1:7778", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1:7778?timeout=5000", false, 5000, 5000, 0, false},
        {"tcp://127.0.0.1?timeout=abc", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?timeout=-5", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?timeout=99999999999999999999", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?timeout=300&protocol=v2", true, 300, 0, 0, false},
        {"tcp://127.0.0.1?protocol=V2", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?protocol=2", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?timeout=2000&ack_timeout=500", false, 2000, 500, 0, false},
        {"tcp://127.0.0.1?timeout=2000&ack_timeout=x", false, 2000, 2000, 0, false},
        {"tcp://127.0.0.1?enq_mode=1", false, 15000, 15000, 1, false},
        {"tcp://127.0.0.1?enq_mode=10", false, 15000, 15000, 1, false},
        {"tcp://127.0.0.1?enq_mode=true", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?plain_transfer=auto", false, 15000, 15000, 0, true},
        {"tcp://127.0.0.1?plain_transfer=AUTO", false, 15000, 15000, 0, false},
        {"tcp://127.0.0.1?timeout=100&timeout=200", false, 100, 100, 0, false},
        {"tcp://127.0.0.1?timeout=&protocol=v2", true, 15000, 0, 0, false},
        {"COM3", false, 15000, 15000, 0, false},
        {"", false, 15000, 15000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        auto protocol = getProtocolFromString(c.uri, getIoLayerFromString(""));
        ASSERT_NE(protocol, nullptr);
        EXPECT_EQ(protocol->getTimeout(), c.timeout);
        // V2 rows hold 0 in the V1-only columns; the loop moves on before those are compared.
        if (c.v2) {
            EXPECT_NE(dynamic_cast<ProtocolV2*>(protocol.get()), nullptr);
            continue;
        }
        auto* v1 = dynamic_cast<ProtocolV1*>(protocol.get());
        ASSERT_NE(v1, nullptr);
        EXPECT_EQ(v1->getAckTimeout(), c.ackTimeout);
        EXPECT_EQ(v1->getCheckStateType(), c.checkState);
        EXPECT_EQ(v1->isPlainTransferAuto(), c.plainAuto);
    }
}

TEST(ProtocolUri, LogsBadTimeoutsWithTheCatalogueMessages) {
    if (std::getenv("VESTRA_LOG_FLAGS") != nullptr) {
        GTEST_SKIP() << "the lines need the 0x10 switch, on when VESTRA_LOG_FLAGS is unset";
    }
    vestra_test::LogLines log;
    const auto uri = boost::urls::parse_absolute_uri("tcp://h?timeout=abc&byte_timeout=1").value();
    // A byte_timeout in the same query does not stand in for the bad timeout: the result is 15000,
    // not 1.
    EXPECT_EQ(getTimeout(uri), 15000);
    EXPECT_TRUE(log.contains("Empty/bad timeout value `???`"));
    EXPECT_TRUE(log.contains("Using default `15000`"));
    getProtocolFromString("tcp://h?byte_timeout=1", getIoLayerFromString(""));
    EXPECT_TRUE(log.contains("byte_timeout deprecated, only timeout used"));
    getProtocolFromString("COM3", getIoLayerFromString(""));
    EXPECT_TRUE(log.contains("fallback to protocol v1"));
}

// Decoding covers keys as well as values: %61=1 is found under "a", and + becomes a space. Keys
// are case-sensitive. A key without a value, a missing key and a text that does not parse all give
// the same empty string.
TEST(ProtocolUri, QueryValuesAreDecodedAndTheFirstOneCounts) {
    struct Case {
        const char* uri;
        const char* key;
        const char* value;
    } cases[] = {
        {"tcp://h?a=1&a=2", "a", "1"}, {"tcp://h?a=x+y", "a", "x y"}, {"tcp://h?a=%41b", "a", "Ab"},
        {"tcp://h?a", "a", ""},        {"tcp://h?A=1", "a", ""},      {"tcp://h?%61=1", "a", "1"},
        {"not a uri", "a", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getUriQueryValue(c.uri, c.key), c.value) << c.uri;
    }
}

TEST(ProtocolUri, ReadsSchemePathHostAndPortOfAText) {
    struct Case {
        const char* uri;
        const char* scheme;
        const char* path;
        const char* host;
        std::uint16_t port;
    } cases[] = {
        {"tcp://10.0.0.5:8000", "tcp", "10.0.0.5", "10.0.0.5", 8000},
        {"tcp://10.0.0.5", "tcp", "10.0.0.5", "10.0.0.5", 7778},
        {"tcp://10.0.0.5:", "tcp", "10.0.0.5", "10.0.0.5", 7778},
        {"tcp://10.0.0.5:65536", "tcp", "10.0.0.5", "10.0.0.5", 7778},
        {"tcp://10.0.0.5:0", "tcp", "10.0.0.5", "10.0.0.5", 0},
        {"tcp://[::1]:9000", "tcp", "[::1]", "[::1]", 9000},
        {"serial://COM3?baudrate=9600", "serial", "COM3", "COM3", 7778},
        {"serial:COM3", "serial", "COM3", "", 7778},
        {"serial:///dev/ttyS0", "serial", "/dev/ttyS0", "", 7778},
        {"serial://COM%5C1", "serial", "COM\\1", "COM\\1", 7778},
        {"COM3", "", "", "default.host", 7778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(getUriScheme(c.uri), c.scheme);
        EXPECT_EQ(getUriPath(c.uri), c.path);
        const auto [host, port] = getUriHostPort(c.uri, "default.host");
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        // The std::string makes this a comparison of contents; two const char pointers would be
        // compared by address.
        EXPECT_EQ(isConnectUriValid(c.uri), std::string(c.scheme) != "");
    }
}

// The parsed URI keeps its own text: it outlives the string it was parsed from (a view into a
// freed string would read the sanitizer's fill bytes, or whatever took the memory over).
TEST(ProtocolUri, AParsedUriOutlivesTheTextItCameFrom) {
    // With 300 extra characters the text is too long for a small-string buffer, so it lives on the
    // heap and is freed when the temporary dies at the end of the parse statement.
    const std::string padding(300, 'x');
    std::optional<boost::urls::url> uri =
        parseConnectUri("tcp://192.0.2.7:7000?timeout=" + std::string("2500") + "&pad=" + padding);
    ASSERT_TRUE(uri.has_value());
    // Memory freed by the temporary is likely to be handed out again here.
    const std::string other(uri->buffer().size(), '#');
    EXPECT_EQ(uri->host(), "192.0.2.7");
    EXPECT_EQ(uri->port(), "7000");
    EXPECT_EQ(getTimeout(*uri), 2500);
    EXPECT_EQ(getQueryValue(*uri, "pad"), padding);
    EXPECT_FALSE(parseConnectUri("not a uri").has_value());
    EXPECT_EQ(other.size(), uri->buffer().size());
}

// The last serial field selects the protocol, 1 for v2 and 0 for v1. A device path with a leading
// slash gives three slashes in a row.
TEST(ProtocolUri, FormatsTheUrisOfDiscoveredDevices) {
    EXPECT_EQ(formatTcpUri({"192.168.1.20", "0012345678", 7778}),
              "tcp://192.168.1.20:7778?timeout=15000&protocol=v1");
    EXPECT_EQ(formatSerialUri({"COM3", 115200, 1}),
              "serial://COM3?timeout=15000&baudrate=115200&protocol=v2");
    EXPECT_EQ(formatSerialUri({"/dev/ttyUSB0", 4800, 0}),
              "serial:///dev/ttyUSB0?timeout=15000&baudrate=4800&protocol=v1");
}

}  // namespace protocol_uri_test
}  // namespace vestra

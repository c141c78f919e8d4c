/*
 * Checks how a URI is split into its parts and which transport the factory builds from it. The
 * UriParts tests call the parsing helpers directly with tables of cases; the CreateFromURI tests
 * hand whole URIs to the factory and look at the result through casts, getters, log lines or a
 * real connection. Fallbacks such as port 7778 and baud rate 4800 are checked as values and, in
 * several tests, as log lines too. Those tests create a LogCapture before the call whose lines
 * they read, and table loops make a new one for each case so that lines do not mix.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <optional>
#include <string>
#include <vector>

#include "linkwork/io_layer.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/serial_io.hpp"
#include "linkwork/ssl_socket_io.hpp"
#include "linkwork/stub_io_layer.hpp"
#include "linkwork/tcp_socket_io.hpp"
#include "linkwork/uri_parts.hpp"
#include "tests/linkwork/log_capture.hpp"
#include "tests/linkwork/tcp_peer.hpp"

namespace {

using linkwork::IoLayer;
using linkwork::Parity;
using linkwork::StopBits;
using linkwork_test::LogCapture;

// The logger name whose lines the factory tests ask for. It is 32 characters long, as long as a
// cut name with its mark byte, and is used here without fitLoggerName.
constexpr const char* kFactory = "linkwork::IoLayer::createFromURI";
// 38 characters: stored as its first 31 and the byte 0x85.
const std::string kHostPort = linkwork::fitLoggerName("`anonymous-namespace'::getUriHostPort");

// An owning URL: the callers pass temporaries, which a view would outlive.
boost::urls::url parse(const std::string& text) {
    auto parsed = linkwork::parseAbsoluteUri(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    // The failure is already recorded by the EXPECT above. An empty URL lets the caller finish its
    // other cases, where an ASSERT could not be used in a function that returns a value.
    return parsed ? *parsed : boost::urls::url();
}

// Matches a whole line exactly, not a part of one.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(UriParts, DevicePart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"serial://COM3", "COM3"},
        {"serial:COM3", "COM3"},
        {"serial:///dev/ttyS0", "/dev/ttyS0"},
        {"serial://COM3:2", "COM3"},
        {"serial://%5C%5C.%5CCOM3", "\\\\.\\COM3"},
        {"serial://tty%55SB0", "ttyUSB0"},
        {"tcp://[::1]:5000", "::1"},
        {"stub://x", "x"},
    };
    for (const auto& [uri, expected] : cases) {
        EXPECT_EQ(linkwork::getUriPath(parse(uri)), expected) << uri;
    }
}

TEST(UriParts, HostAndPort) {
    struct Case {
        std::string uri;
        std::string host;
        std::uint16_t port;
        bool errorLine;
    };
    // 65535 is the largest port that fits; 65536 falls back to 7778 instead of wrapping to 0. A
    // written 0 is accepted as it is, without an error line, and 007 reads as 7. Unlike
    // getUriPath, this helper keeps the brackets of "[::1]".
    const std::vector<Case> cases = {
        {"tcp://10.0.0.5:7000", "10.0.0.5", 7000, false},
        {"tcp://host", "host", 7778, true},
        {"tcp://host:", "host", 7778, true},
        {"tcp://host:65535", "host", 65535, false},
        {"tcp://host:65536", "host", 7778, true},
        {"tcp://host:99999999999999999999", "host", 7778, true},
        {"tcp://host:0", "host", 0, false},
        {"tcp://host:007", "host", 7, false},
        {"tcp://[::1]:8080", "[::1]", 8080, false},
        {"tcp://h%6Fst:1", "host", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        LogCapture capture;
        const auto [host, port] = linkwork::getUriHostPort(parse(c.uri));
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        const auto texts = capture.textsOf(kHostPort);
        // Comparing with the flag checks both directions: the line must appear on a fallback and
        // must be absent for a good port.
        EXPECT_EQ(contains(texts, "Empty/bad port value. Using default `7778`"), c.errorLine);
    }
}

// A host name that begins like an IPv4 address stays one name, with its port, path and query.
TEST(UriParts, NamesThatBeginLikeAnAddress) {
    struct Case {
        std::string uri;
        std::optional<std::string> text;  // the URI as read; nothing: refused
        std::string host;
        std::uint16_t port;
    };
    // The last two are refused even though the host itself would pass: one has a letter in its
    // port, the other a second @. Their host and port columns are not read. A case without a port
    // expects 7778, for the serial scheme as well.
    const std::vector<Case> cases = {
        {"tcp://10.0.0.1.nip.io:7000", "tcp://10.0.0.1.nip.io:7000", "10.0.0.1.nip.io", 7000},
        {"tcp://1.2.3.4.5", "tcp://1.2.3.4.5", "1.2.3.4.5", 7778},
        {"tcp://10.0.0.1x:12/p?timeout=5", "tcp://10.0.0.1x:12/p?timeout=5", "10.0.0.1x", 12},
        {"serial://10.0.0.1rse?baudrate=9600", "serial://10.0.0.1rse?baudrate=9600", "10.0.0.1rse",
         7778},
        {"tcp://u@10.0.0.1-a:9", "tcp://u@10.0.0.1-a:9", "10.0.0.1-a", 9},
        {"tcp://10.0.0.1:50/x", "tcp://10.0.0.1:50/x", "10.0.0.1", 50},  // a plain address
        {"tcp://10.0.0.1x:5a", std::nullopt, "", 0},
        {"tcp://u@10.0.0.1x@y", std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto parsed = linkwork::parseAbsoluteUri(c.uri);
        // This has to stop the test on a mismatch, because c.text is dereferenced below once the
        // parse has succeeded.
        ASSERT_EQ(parsed.has_value(), c.text.has_value());
        if (!parsed) continue;
        // The stored text must equal the input, so a host that needed special handling leaves no
        // trace in the URL.
        EXPECT_EQ(std::string(parsed->buffer()), *c.text);
        EXPECT_EQ(linkwork::getUriHostPort(*parsed), std::make_pair(c.host, c.port));
        EXPECT_EQ(linkwork::getUriPath(*parsed), c.host);
    }
}

TEST(UriParts, QueryValues) {
    // Of two equal keys the first wins, and keys are case-sensitive. A raw plus becomes a space
    // while %2B stays a plus, so "1+2" gives "1 2" and "%41%2B" gives "A+". An empty value, a bare
    // key and a missing key all give an empty string, so callers cannot tell them apart.
    const auto uri = parse("tcp://h?a=first&a=second&plus=1+2&pct=%41%2B&empty=&bare&Case=x");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "first"}, {"plus", "1 2"}, {"pct", "A+"}, {"empty", ""},
        {"bare", ""},   {"case", ""},    {"Case", "x"}, {"missing", ""},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(linkwork::getUriQueryValue(uri, key), expected) << key;
    }
}

TEST(UriParts, SerialLineSettings) {
    struct Case {
        std::string query;
        std::int32_t baud;
        StopBits stop;
        Parity parity;
        std::vector<std::string> lines;
    };
    // Leading blanks are skipped and text after the digits is ignored: "%20+9600" gives 9600 and
    // "115200abc" gives 115200. 4294967296 is 2^32 and would wrap to 0; 3000000000 fits an
    // unsigned 32-bit number but is above the signed limit of 2147483647. Stop bits can be given
    // as words or numbers, and the words are case-sensitive, as are those for parity.
    const std::vector<Case> cases = {
        {"", 4800, StopBits::OneStop, Parity::NoParity, {"Empty baudrate, using default: 4800 "}},
        {"baudrate=",
         4800,
         StopBits::OneStop,
         Parity::NoParity,
         {"Empty baudrate, using default: 4800 "}},
        {"baudrate=115200&stopbits=one-half&parity=space",
         115200,
         StopBits::OneAndHalfStop,
         Parity::SpaceParity,
         {}},
        {"baudrate=115200abc&stopbits=2&parity=mark",
         115200,
         StopBits::TwoStop,
         Parity::MarkParity,
         {}},
        {"baudrate=%20+9600&stopbits=1.5&parity=odd",
         9600,
         StopBits::OneAndHalfStop,
         Parity::OddParity,
         {}},
        {"baudrate=9600&stopbits=two&parity=even", 9600, StopBits::TwoStop, Parity::EvenParity, {}},
        {"baudrate=9600&stopbits=1&parity=none", 9600, StopBits::OneStop, Parity::NoParity, {}},
        {"baudrate=abc",
         4800,
         StopBits::OneStop,
         Parity::NoParity,
         {"Empty/bad baudrate `abc`", "Using default `4800`"}},
        // A minus sign or a rate beyond a signed 32-bit number is refused, never wrapped.
        {"baudrate=-9600",
         4800,
         StopBits::OneStop,
         Parity::NoParity,
         {"Empty/bad baudrate `-9600`", "Using default `4800`"}},
        {"baudrate=4294967296",
         4800,
         StopBits::OneStop,
         Parity::NoParity,
         {"Empty/bad baudrate `4294967296`", "Using default `4800`"}},
        {"baudrate=3000000000",
         4800,
         StopBits::OneStop,
         Parity::NoParity,
         {"Empty/bad baudrate `3000000000`", "Using default `4800`"}},
        {"baudrate=9600&parity=EVEN&stopbits=ONE",
         9600,
         StopBits::OneStop,
         Parity::NoParity,
         {"Bad stopbits `ONE`", "Using default `one`", "Bad parity `EVEN`",
          "Using default `none`"}},
    };
    auto logger = linkwork::getLogger("uri-settings");
    // Opens the logger's own filter to debug lines, so the level does not hide a line that the
    // table expects.
    logger->set_level(spdlog::level::debug);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        LogCapture capture;
        const auto uri = parse("serial://ttyS0?" + c.query);
        EXPECT_EQ(linkwork::getUriBaudRate(uri, *logger), c.baud);
        EXPECT_EQ(linkwork::getUriStopBits(uri, *logger), c.stop);
        EXPECT_EQ(linkwork::getUriParity(uri, *logger), c.parity);
        // The whole list is compared, so an empty one means that nothing was logged. The order of
        // the lines follows the three calls above: baud rate, stop bits, parity.
        EXPECT_EQ(capture.textsOf("uri-settings"), c.lines);
    }
}

enum class Kind { Stub, Serial, Tcp, Ssl };

// The stub is tested last and with an EXPECT, so a class that is none of the four fails the test
// instead of passing quietly as a stub.
Kind kindOf(const IoLayer& io) {
    if (dynamic_cast<const linkwork::SerialIO*>(&io)) return Kind::Serial;
    if (dynamic_cast<const linkwork::TcpSocketIO*>(&io)) return Kind::Tcp;
    if (dynamic_cast<const linkwork::SslSocketIO*>(&io)) return Kind::Ssl;
    EXPECT_NE(dynamic_cast<const linkwork::StubIoLayer*>(&io), nullptr);
    return Kind::Stub;
}

TEST(CreateFromURI, SchemesAndTheirLogLines) {
    struct Case {
        std::string uri;
        Kind kind;
        std::vector<std::string> lines;  // the factory's own lines
    };
    // There are three ways to get a stub. An empty text or plain "stub" logs nothing; a text that
    // does not parse, such as one without a scheme or with a raw backslash, logs one "looks bad"
    // line; a good URI with an unknown scheme logs its parts and then the fallback. Schemes are
    // case-sensitive, so "TCP" counts as unknown, while "ssl" and "tls" give the same transport.
    const std::vector<Case> cases = {
        {"", Kind::Stub, {}},
        {"stub", Kind::Stub, {}},
        {"COM3", Kind::Stub, {"io_url looks bad: COM3"}},
        {"serial://COM3\\x", Kind::Stub, {"io_url looks bad: serial://COM3\\x"}},
        {"stub://x",
         Kind::Stub,
         {"io_url looks good: stub://x", "type: stub", "path: x",
          "invalid uri scheme: stub, returning stub iolayer"}},
        {"TCP://host:7778",
         Kind::Stub,
         {"io_url looks good: TCP://host:7778", "type: TCP", "path: host",
          "invalid uri scheme: TCP, returning stub iolayer"}},
        {"tcp://127.0.0.1:7000?timeout=5000",
         Kind::Tcp,
         {"io_url looks good: tcp://127.0.0.1:7000?timeout=5000", "type: tcp", "path: 127.0.0.1"}},
        {"ssl://127.0.0.1:7000",
         Kind::Ssl,
         {"io_url looks good: ssl://127.0.0.1:7000", "type: ssl", "path: 127.0.0.1"}},
        {"tls://127.0.0.1",
         Kind::Ssl,
         {"io_url looks good: tls://127.0.0.1", "type: tls", "path: 127.0.0.1"}},
        {"serial:ttyS0?baudrate=9600",
         Kind::Serial,
         {"io_url looks good: serial:ttyS0?baudrate=9600", "type: serial", "path: ttyS0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        LogCapture capture;
        const auto io = IoLayer::createFromURI(c.uri);
        ASSERT_NE(io, nullptr);
        EXPECT_EQ(kindOf(*io), c.kind);
        EXPECT_FALSE(io->isOpen());
        // The default is expected in each case, including the URI that carries timeout=5000: the
        // factory does not apply that value to this setting.
        EXPECT_EQ(io->getTimeout(), IoLayer::kDefaultTimeoutMs);
        EXPECT_EQ(capture.textsOf(kFactory), c.lines);
    }
}

TEST(CreateFromURI, TcpHostAndPortReachTheTransport) {
    struct Case {
        std::string uri;
        std::string host;
        std::uint16_t port;
    };
    // The transport gets an IPv6 host without brackets, although getUriHostPort returns it with
    // them. The bad port 65536 arrives as 7778.
    const std::vector<Case> cases = {
        {"tcp://192.168.1.10:5555", "192.168.1.10", 5555},
        {"tcp://device.local", "device.local", 7778},
        {"tcp://[fe80::1]:1234", "fe80::1", 1234},
        {"tcp://host:65536", "host", 7778},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto io = IoLayer::createFromURI(c.uri);
        // A borrowed pointer into io, valid while io lives. It is null if the factory chose
        // another class, which the ASSERT below catches before the getters are used.
        const auto* tcp = dynamic_cast<const linkwork::TcpSocketIO*>(io.get());
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->getHost(), c.host);
        EXPECT_EQ(tcp->getPort(), c.port);
    }
}

TEST(CreateFromURI, TcpUriConnectsOverIpv4AndIpv6) {
    for (const std::string address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        linkwork_test::TcpListener listener(address);
        if (!listener.ok()) {
            EXPECT_EQ(address, "::1") << "no IPv4 loopback listener";
            continue;
        }
        // A URI needs brackets around an IPv6 address, or its colons could not be told from the
        // one before the port.
        const std::string host = address == "::1" ? "[::1]" : address;
        const auto io =
            IoLayer::createFromURI("tcp://" + host + ":" + std::to_string(listener.port()));
        io->setTimeout(2000);
        // Opening before accepting works on one thread, because the system completes a TCP
        // connection to a listening socket before accept is called.
        ASSERT_TRUE(io->open());
        const int peer = listener.accept();
        ASSERT_GE(peer, 0);
        const std::uint8_t byte = 0x42;
        EXPECT_EQ(io->write(&byte, 1), 1);
        EXPECT_EQ(linkwork_test::receive(peer, 1), std::vector<std::uint8_t>{0x42});
        ::close(peer);
    }
}

TEST(CreateFromURI, SerialSettingsReachThePort) {
    LogCapture capture;
    // The path is chosen so that opening fails; the test needs no serial device and reads the
    // settings from the log instead.
    const auto io = IoLayer::createFromURI(
        "serial:///nonexistent/ttyVESTRA?baudrate=115200&stopbits=1.5&parity=space");
    ASSERT_EQ(kindOf(*io), Kind::Serial);
    EXPECT_TRUE(io->hasOption("baudrate"));
    EXPECT_EQ(io->getOption("baudrate"), 115200);
    EXPECT_FALSE(io->open());
    const std::string opening =
        "port: /nonexistent/ttyVESTRA, baudrate: 115200, stop bits: OneAndHalfStop, parity "
        "SpaceParity, flow control: NoFlowControl";
    // The line is written during open(), so the lookup has to come after that call. It searches
    // for one line among those logged, since the failed open may add others.
    EXPECT_TRUE(contains(capture.textsOf("SerialIO_"), opening));
}

// Verification stays on unless the URI says exactly "skip" or "ignore"; with it on and no CA
// file the transport refuses before any network activity.
TEST(CreateFromURI, TlsVerificationSwitch) {
    struct Case {
        std::string query;
        bool verify;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"?verification=skip", false},
        {"?verification=ignore", false},
        {"?verification=SKIP", true},
        {"?verification=no", true},
    };
    // Nothing listens on this port, so open() fails with verification on or off and its result
    // cannot tell the two apart. The log line about the CA path can: it is expected exactly when
    // verification is on.
    const std::uint16_t port = linkwork_test::closedPort();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        LogCapture capture;
        const auto io = IoLayer::createFromURI("tls://127.0.0.1:" + std::to_string(port) + c.query);
        io->setTimeout(2000);
        EXPECT_FALSE(io->open());
        EXPECT_EQ(contains(capture.textsOf("SslSocketIO_"), "empty/invalid ca_cert path"),
                  c.verify);
    }
}

}  // namespace

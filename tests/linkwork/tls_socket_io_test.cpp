/*
 * Tests the TLS transport against a local server that echoes, stays silent, ends the session or
 * drops the connection. The fixture supplies certificates, a server and a client with a 2 s
 * timeout; a test then opens the client and judges it by return values, open state, log lines and
 * the server's counters. Opening runs in a fixed order: load the CA, connect, shake hands, check
 * the certificate. A read timeout returns -1 but keeps the session, whereas a peer that goes away
 * closes the transport.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "linkwork/ssl_socket_io.hpp"
#include "tests/linkwork/log_capture.hpp"
#include "tests/linkwork/tls_test_certs.hpp"
#include "tests/linkwork/tls_test_server.hpp"

namespace {

using linkwork::SslSocketIO;
using linkwork_test::LogCapture;
using linkwork_test::TlsTestCerts;
using linkwork_test::TlsTestServer;
using Mode = TlsTestServer::Mode;

// Only the start of the logger name is given, so lines of every TLS client in a test match,
// whichever object wrote them.
constexpr std::string_view kLogger = "SslSocketIO_0x";
constexpr const char* kLoopback = "127.0.0.1";

const TlsTestCerts& certs() { return TlsTestCerts::get(); }

class TlsTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without
    // certificates.
    void SetUp() override { ASSERT_TRUE(certs().ok) << "openssl could not make the certificates"; }

    // The flag switches certificate and key together, since a server needs the key that belongs to
    // its certificate.
    static std::unique_ptr<TlsTestServer> startServer(Mode mode, bool selfSigned = false) {
        const auto& c = certs();
        auto server =
            std::make_unique<TlsTestServer>(mode, selfSigned ? c.selfSignedCert : c.serverCert,
                                            selfSigned ? c.selfSignedKey : c.serverKey);
        EXPECT_TRUE(server->ok());
        return server;
    }

    // The connection always goes to the loopback address; cnHost is only the name that the
    // certificate is checked against. Tests that need another timeout set it after this call.
    static std::unique_ptr<SslSocketIO> client(const TlsTestServer& server,
                                               const std::string& caPath, bool verify = true,
                                               const std::string& cnHost = "localhost") {
        auto io = std::make_unique<SslSocketIO>(kLoopback, server.port(), caPath, verify, cnHost);
        io->setTimeout(2000);
        return io;
    }

    // Matching by prefix lets a test ignore the error details at the end of a line. It searches
    // everything captured since the last clear, so loops over cases must clear the log first.
    bool logged(spdlog::level::level_enum level, std::string_view prefix) const {
        const auto lines = log.linesOf(kLogger);
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
            return line.level == level && line.text.rfind(prefix, 0) == 0;
        });
    }

    LogCapture log;
};

TEST_F(TlsTest, HandshakeWithTheRightCaCarriesData) {
    auto server = startServer(Mode::Echo);
    auto io = client(*server, certs().caCert);
    ASSERT_TRUE(io->open());
    EXPECT_TRUE(io->isOpen());
    EXPECT_TRUE(io->supportsPlainTransfer());
    EXPECT_TRUE(logged(spdlog::level::debug, "Connecting to ssl://127.0.0.1:"));
    EXPECT_TRUE(logged(spdlog::level::debug, "ssl handshake done!"));
    EXPECT_FALSE(logged(spdlog::level::warn, "unable to verify"));

    // Larger than one TLS record, so the write and the read both take several steps.
    std::vector<std::uint8_t> data(40000);
    // The pattern differs from byte to byte and wraps at 256: index 37 gives 259, stored as 3.
    // Swapped or missing pieces would therefore show up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(io->writeExactly(data.data(), data.size()));
    std::vector<std::uint8_t> back(data.size());
    ASSERT_TRUE(io->readExactly(back.data(), back.size()));
    EXPECT_EQ(back, data);
}

TEST_F(TlsTest, CertificateChecks) {
    struct Case {
        const char* name;
        bool selfSignedServer;
        std::string caPath;
        bool verify;
        std::string cnHost;
        bool opens;
        spdlog::level::level_enum level;  // of the line that tells the outcome of the check
        const char* line;
    };
    const auto& c = certs();
    // Each refusal breaks one thing: the issuer, the name or the self-signed certificate. The last
    // two cases switch verification off, so the same kind of mismatch becomes a warning and the
    // open succeeds.
    const Case cases[] = {
        {"right CA, right name", false, c.caCert, true, "localhost", true, spdlog::level::debug,
         "ssl handshake done!"},
        {"wrong CA", false, c.otherCaCert, true, "localhost", false, spdlog::level::err,
         "unable to verify peer cert: "},
        {"wrong host name", false, c.caCert, true, "other.example", false, spdlog::level::err,
         "unable to verify peer cert: "},
        // Without a name to check, the address itself must be in the certificate; it is not.
        {"address as name", false, c.caCert, true, "", false, spdlog::level::err,
         "unable to verify peer cert: "},
        {"self-signed, verified", true, c.caCert, true, "localhost", false, spdlog::level::err,
         "unable to verify peer cert: "},
        {"self-signed, skipped", true, "", false, "", true, spdlog::level::warn,
         "unable to verify peer cert failed, verification=skip, continue anyway"},
        {"wrong CA, skipped", false, c.otherCaCert, false, "localhost", true, spdlog::level::warn,
         "unable to verify peer cert failed, verification=skip, continue anyway"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        auto server = startServer(Mode::Echo, k.selfSignedServer);
        auto io = client(*server, k.caPath, k.verify, k.cnHost);
        EXPECT_EQ(io->open(), k.opens);
        EXPECT_EQ(io->isOpen(), k.opens);
        EXPECT_TRUE(logged(k.level, k.line));
        // One byte there and back shows that the session carries data, also when the certificate
        // check was skipped.
        if (k.opens) {
            const std::uint8_t ping[] = {0x05};
            std::uint8_t pong[1] = {};
            EXPECT_TRUE(io->writeExactly(ping, 1));
            EXPECT_TRUE(io->readExactly(pong, 1));
            EXPECT_EQ(pong[0], 0x05);
        }
    }
}

TEST_F(TlsTest, VerificationWithoutCaFailsBeforeConnecting) {
    auto server = startServer(Mode::Echo);
    // Verification is requested without a CA to verify against. The open must fail before any
    // network traffic, which the missing "Connecting to" line and the server's zero count confirm.
    auto io = client(*server, "", true);
    EXPECT_FALSE(io->open());
    EXPECT_TRUE(logged(spdlog::level::err, "empty/invalid ca_cert path"));
    EXPECT_FALSE(logged(spdlog::level::debug, "Connecting to"));
    EXPECT_EQ(server->accepted(), 0);
}

TEST_F(TlsTest, UnreadableCaFileFailsTheOpen) {
    auto server = startServer(Mode::Echo);
    const std::string notACert = certs().dir + "/server.ext";
    // A path that does not exist and a file that holds no certificate must both end in the same
    // parse error.
    for (const std::string& path : {certs().dir + "/missing.crt", notACert}) {
        SCOPED_TRACE(path);
        log.clear();
        auto io = client(*server, path);
        EXPECT_FALSE(io->open());
        EXPECT_TRUE(logged(spdlog::level::err, "mbedtls_x509_crt_parse failed: "));
    }
    // The count of zero covers both attempts: the CA is loaded first, so the server never sees a
    // connection.
    EXPECT_EQ(server->accepted(), 0);
}

TEST_F(TlsTest, NobodyListeningFailsTheConnect) {
    // A port that was just free: bind, read the number, close.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(fd);

    SslSocketIO io(kLoopback, ntohs(address.sin_port), certs().caCert, true, "localhost");
    io.setTimeout(2000);
    EXPECT_FALSE(io.open());
    EXPECT_TRUE(logged(spdlog::level::err, "mbedtls_net_connect failed "));
}

TEST_F(TlsTest, SilentServerTimesOutTheHandshake) {
    auto server = startServer(Mode::Silent);
    auto io = client(*server, certs().caCert);
    // Replaces the 2 s from the helper, so the test waits only briefly for an answer that never
    // comes.
    io->setTimeout(200);
    EXPECT_FALSE(io->open());
    EXPECT_FALSE(io->isOpen());
    // The connection itself was made; it is the handshake that ran out of time.
    EXPECT_TRUE(logged(spdlog::level::err, "mbedtls_ssl_handshake failed "));
}

TEST_F(TlsTest, ReadTimeOutKeepsTheSession) {
    auto server = startServer(Mode::Echo);
    auto io = client(*server, certs().caCert);
    ASSERT_TRUE(io->open());
    io->setTimeout(100);
    std::uint8_t buffer[8] = {};
    // A deadline gives -1 here, not the 0 that the TCP transport returns. Callers must therefore
    // ask isOpen() to tell a timeout from a lost session.
    EXPECT_EQ(io->read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(logged(spdlog::level::err, "mbedtls_ssl_read failed "));
    EXPECT_TRUE(io->isOpen());

    io->setTimeout(2000);
    const std::uint8_t hello[] = {'h', 'i'};
    // The echo runs over the session that just timed out, without a new open, so the timeout must
    // not have damaged its state.
    ASSERT_EQ(io->write(hello, 2), 2);
    EXPECT_EQ(io->read(buffer, sizeof buffer), 2);
    EXPECT_EQ(buffer[1], 'i');

    log.clear();
    // A zero timeout with nothing waiting also gives -1 and keeps the session, but it logs a
    // different line from the timed read above.
    io->setTimeout(0);
    EXPECT_EQ(io->read(buffer, sizeof buffer), -1);
    EXPECT_TRUE(logged(spdlog::level::err, "timeout..."));
    EXPECT_TRUE(io->isOpen());
}

TEST_F(TlsTest, PeerEndingTheSessionClosesTheTransport) {
    struct Case {
        Mode mode;
        const char* line;
    };
    // The server either announces the end of the TLS session or just closes the connection. The
    // transport tells the two apart in its log but ends up closed in both cases.
    const Case cases[] = {{Mode::CloseNotify, "peer closing connection..."},
                          {Mode::Drop, "peer closed connection"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        log.clear();
        auto server = startServer(c.mode);
        auto io = client(*server, certs().caCert);
        ASSERT_TRUE(io->open());
        std::uint8_t buffer[8];
        // No close() is called by the test; the failing read closes the transport and logs that
        // itself.
        EXPECT_EQ(io->read(buffer, sizeof buffer), -1);
        EXPECT_TRUE(logged(spdlog::level::err, c.line));
        EXPECT_TRUE(logged(spdlog::level::info, "close()"));
        EXPECT_FALSE(io->isOpen());
        // A later open makes a fresh connection and handshake.
        EXPECT_TRUE(io->open());
        // One connection from the first open and one from the reopen make two.
        EXPECT_EQ(server->accepted(), 2);
    }
}

TEST_F(TlsTest, WritingToAVanishedPeerFailsAndCloses) {
    auto server = startServer(Mode::Drop);
    auto io = client(*server, certs().caCert);
    ASSERT_TRUE(io->open());
    // The peer is gone; the first writes may still land in the socket buffer. It must end in
    // an error line and a closed transport, never in a signal that kills the process.
    std::vector<std::uint8_t> data(16384, 0x55);
    std::int64_t rc = 0;
    // The loop stops at the first failed write. At most 200 blocks of 16384 bytes go out, about
    // 3.3 million bytes, which bounds the test if no error comes.
    for (int i = 0; i < 200 && rc >= 0; ++i) rc = io->write(data.data(), data.size());
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(io->isOpen());
    EXPECT_TRUE(logged(spdlog::level::err, "mbedtls_ssl_write failed "));
}

TEST_F(TlsTest, BracketedIpv6AddressConnects) {
    // The last argument puts the server on the IPv6 loopback address. Where that does not exist
    // the test is skipped, not failed.
    TlsTestServer server(Mode::Echo, certs().serverCert, certs().serverKey, true);
    if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
    SslSocketIO io("[::1]", server.port(), certs().caCert, true, "localhost");
    io.setTimeout(2000);
    ASSERT_TRUE(io.open());
    // The log keeps the brackets, so the port can still be told apart from the address.
    EXPECT_TRUE(logged(spdlog::level::debug, "Connecting to ssl://[::1]:"));
    const std::uint8_t one[] = {0x17};
    std::uint8_t back[1] = {};
    ASSERT_TRUE(io.writeExactly(one, 1));
    ASSERT_TRUE(io.readExactly(back, 1));
    EXPECT_EQ(back[0], 0x17);
}

// A device reached by its address is checked against the addresses its certificate names; a
// `cn_host` keeps the name check.
TEST_F(TlsTest, ACertificateThatNamesTheDeviceByAddress) {
    const auto& c = certs();
    // An empty cnHost means that the address being connected to is looked up in the certificate.
    // Once a name is given, only that name counts: the fifth case fails although its certificate
    // does name the address.
    struct Case {
        const char* name;
        bool ipv6;
        std::string cert;
        std::string caPath;
        std::string cnHost;
        bool opens;
    } cases[] = {
        {"the address it names", false, c.addressCert, c.caCert, "", true},
        {"the IPv6 address it names", true, c.addressCert, c.caCert, "", true},
        {"another address", false, c.otherAddressCert, c.caCert, "", false},
        {"the address, from another CA", false, c.addressCert, c.otherCaCert, "", false},
        {"the address, but a name is asked for", false, c.addressCert, c.caCert, "localhost",
         false},
        {"a name only", false, c.serverCert, c.caCert, "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        // The server certificate has its own key, while the two address certificates share another
        // one.
        TlsTestServer server(Mode::Echo, k.cert,
                             k.cert == c.serverCert ? c.serverKey : c.addressKey, k.ipv6);
        // Only the IPv6 case may be passed over; an IPv4 server that does not start is a real
        // failure and is caught by the next check.
        if (!server.ok() && k.ipv6) continue;  // no IPv6 loopback here
        ASSERT_TRUE(server.ok());
        SslSocketIO io(k.ipv6 ? "[::1]" : kLoopback, server.port(), k.caPath, true, k.cnHost);
        io.setTimeout(2000);
        EXPECT_EQ(io.open(), k.opens);
        // Checks both directions: the error line must appear on each refusal and must be absent
        // when the open succeeds.
        EXPECT_EQ(logged(spdlog::level::err, "unable to verify peer cert: "), !k.opens);
        if (k.opens) {
            const std::uint8_t one[] = {0x2A};
            std::uint8_t back[1] = {};
            ASSERT_TRUE(io.writeExactly(one, 1));
            ASSERT_TRUE(io.readExactly(back, 1));
            EXPECT_EQ(back[0], 0x2A);
        }
    }
}

TEST_F(TlsTest, OpenCloseOpenMakesTwoConnections) {
    auto server = startServer(Mode::Echo);
    auto io = client(*server, certs().caCert);
    ASSERT_TRUE(io->open());
    io->close();
    EXPECT_FALSE(io->isOpen());
    std::uint8_t buffer[1];
    // A closed transport refuses the read and does not reconnect by itself; only the explicit open
    // below makes the second connection.
    EXPECT_EQ(io->read(buffer, 1), -1);
    ASSERT_TRUE(io->open());
    const std::uint8_t one[] = {0x42};
    ASSERT_TRUE(io->writeExactly(one, 1));
    ASSERT_TRUE(io->readExactly(buffer, 1));
    EXPECT_EQ(buffer[0], 0x42);
    EXPECT_EQ(server->accepted(), 2);
    // Handshakes are counted apart from connections, so this shows that the second connection also
    // completed its own.
    EXPECT_EQ(server->handshakes(), 2);
}

}  // namespace

#include "linkwork/ssl_socket_io.hpp"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "linkwork/deadline_time.hpp"
#include "linkwork/logger.hpp"
#include "linkwork/ssl_net.hpp"
#include "linkwork/tls_address_check.hpp"

namespace linkwork {

namespace {

using Clock = ssl_net::Clock;

// Fixed DRBG personalization; it only separates this use of the generator from others and is
// no secret.
constexpr std::string_view kPersonalization = "vestra_client";
static_assert(kPersonalization.size() == 13);

std::string tlsError(int code) {
    char text[256] = {};
    mbedtls_strerror(code, text, sizeof text);
    return text;
}

Clock::time_point deadlineAfter(std::int64_t timeoutMs) {
    return Clock::now() + timeoutDuration(timeoutMs);
}

}  // namespace

// Everything of one TLS connection; built by doOpen and released as a whole, in the close
// order, by the destructor.
struct SslSocketIO::TlsState {
    ssl_net::Socket socket;
    mbedtls_x509_crt caChain;
    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_context entropy;

    TlsState() {
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&config);
        mbedtls_x509_crt_init(&caChain);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_entropy_init(&entropy);
    }
    ~TlsState() {
        ssl_net::close(socket);
        mbedtls_x509_crt_free(&caChain);
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&config);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
    TlsState(const TlsState&) = delete;
    TlsState& operator=(const TlsState&) = delete;
};

SslSocketIO::SslSocketIO(std::string host, std::uint16_t port, std::string caPath, bool verify,
                         std::string cnHost)
    : IoLayer(getLogger(objectLoggerName("SslSocketIO", this)), ioTraceMerged(), ioTraceEnabled()),
      host(std::move(host)),
      port(port),
      caPath(std::move(caPath)),
      verify(verify),
      cnHost(std::move(cnHost)) {}

SslSocketIO::~SslSocketIO() { close(); }

bool SslSocketIO::supportsPlainTransfer() const { return true; }

bool SslSocketIO::doOpen() {
    if (caPath.empty() && verify) {
        logger_->error("empty/invalid ca_cert path");
        return false;
    }
    tlsState = std::make_unique<TlsState>();
    tlsState->socket.deadline = deadlineAfter(getTimeout());
    if (!openWithin(*tlsState)) {
        tlsState.reset();
        return false;
    }
    logger_->debug("ssl handshake done!");
    connected = true;
    return true;
}

bool SslSocketIO::openWithin(TlsState& tls) {
    const std::string portText = std::to_string(port);
    // An IPv6 literal from a URI keeps its brackets; neither the resolver nor the name check
    // wants them.
    const std::string target = host.size() >= 2 && host.front() == '[' && host.back() == ']'
                                   ? host.substr(1, host.size() - 2)
                                   : host;

    int rc = mbedtls_ctr_drbg_seed(&tls.drbg, mbedtls_entropy_func, &tls.entropy,
                                   reinterpret_cast<const unsigned char*>(kPersonalization.data()),
                                   kPersonalization.size());
    if (rc != 0) {
        logger_->error("mbedtls_ctr_drbg_seed failed: {}", tlsError(rc));
        return false;
    }
    if (!caPath.empty()) {
        rc = mbedtls_x509_crt_parse_file(&tls.caChain, caPath.c_str());
        if (rc < 0) {
            logger_->error("mbedtls_x509_crt_parse failed: {}", tlsError(rc));
            return false;
        }
    }

    logger_->debug("Connecting to ssl://{}:{}...", host, port);
    std::fflush(stdout);
    rc = ssl_net::connect(tls.socket, target, portText);
    if (rc != 0) {
        logger_->error("mbedtls_net_connect failed {}", tlsError(rc));
        return false;
    }

    rc = mbedtls_ssl_config_defaults(&tls.config, MBEDTLS_SSL_IS_CLIENT,
                                     MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (rc != 0) {
        logger_->error("mbedtls_ssl_config_defaults failed {}", tlsError(rc));
        return false;
    }
    // Optional: the handshake goes on with a bad certificate and the check below decides, so
    // that a failed check can be named (or passed over when verification is off).
    mbedtls_ssl_conf_authmode(&tls.config, MBEDTLS_SSL_VERIFY_OPTIONAL);
    mbedtls_ssl_conf_ca_chain(&tls.config, &tls.caChain, nullptr);
    mbedtls_ssl_conf_rng(&tls.config, mbedtls_ctr_drbg_random, &tls.drbg);

    rc = mbedtls_ssl_setup(&tls.ssl, &tls.config);
    if (rc != 0) {
        logger_->error("mbedtls_ssl_setup failed {}", tlsError(rc));
        return false;
    }
    // A device reached by its address names that address in its certificate (subjectAltName
    // iPAddress), which the library's name check cannot compare: the check after the handshake
    // does. A `cn_host` keeps the name check.
    const auto address = cnHost.empty() ? addressLiteralBytes(target) : std::nullopt;
    const char* expectedName = address ? nullptr : cnHost.empty() ? target.c_str() : cnHost.c_str();
    rc = mbedtls_ssl_set_hostname(&tls.ssl, expectedName);
    if (rc != 0) {
        logger_->error("mbedtls_ssl_set_hostname failed {}", tlsError(rc));
        return false;
    }
    mbedtls_ssl_set_bio(&tls.ssl, &tls.socket, ssl_net::send, nullptr, ssl_net::receive);

    // Every wait inside the handshake stops at the open deadline (a server that accepts and
    // says nothing ends in a time-out), so the loop is bounded too.
    while ((rc = mbedtls_ssl_handshake(&tls.ssl)) != 0) {
        if ((rc != MBEDTLS_ERR_SSL_WANT_READ && rc != MBEDTLS_ERR_SSL_WANT_WRITE) ||
            Clock::now() >= tls.socket.deadline) {
            logger_->error("mbedtls_ssl_handshake failed {}", tlsError(rc));
            return false;
        }
    }

    std::uint32_t flags = mbedtls_ssl_get_verify_result(&tls.ssl);
    if (address) {
        const mbedtls_x509_crt* peer = mbedtls_ssl_get_peer_cert(&tls.ssl);
        if (peer == nullptr || !certificateNamesAddress(*peer, *address)) {
            flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
        }
    }
    if (flags != 0) {
        if (verify) {
            char info[512] = {};
            mbedtls_x509_crt_verify_info(info, sizeof info, "", flags);
            std::string text(info);
            while (!text.empty() && text.back() == '\n') text.pop_back();
            logger_->error("unable to verify peer cert: {}", text);
            return false;
        }
        logger_->warn("unable to verify peer cert failed, verification=skip, continue anyway");
    }
    return true;
}

void SslSocketIO::doClose() {
    tlsState.reset();
    connected = false;
}

std::int64_t SslSocketIO::readSome(std::uint8_t* data, std::size_t length) {
    const auto start = Clock::now();
    if (!tlsState) return -1;
    const std::int64_t remaining = getTimeout();
    if (remaining <= 0) {
        logger_->error("timeout...");
        return -1;
    }
    // An empty read would come back as 0, which reads as the peer having gone.
    if (length == 0) return 0;
    tlsState->socket.deadline = start + timeoutDuration(remaining);
    mbedtls_ssl_conf_read_timeout(&tlsState->config,
                                  static_cast<std::uint32_t>(std::min<std::int64_t>(
                                      remaining, std::numeric_limits<std::uint32_t>::max())));

    const int rc = mbedtls_ssl_read(&tlsState->ssl, data, length);
    if (rc > 0) return rc;
    if (rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) return -1;
    if (rc == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
        logger_->error("peer closing connection...");
        tlsState->socket.deadline = deadlineAfter(getTimeout());
        mbedtls_ssl_close_notify(&tlsState->ssl);
        close();
        return -1;
    }
    if (rc == 0) {
        logger_->error("peer closed connection");
        close();
        return -1;
    }
    logger_->error("mbedtls_ssl_read failed {}", tlsError(rc));
    // A time-out leaves the session usable: the next read goes on with the same record. Any
    // other failure leaves the session unusable, so the link is closed and the holder may open
    // it again.
    if (rc != MBEDTLS_ERR_SSL_TIMEOUT) close();
    return -1;
}

std::int64_t SslSocketIO::writeSome(const std::uint8_t* data, std::size_t length) {
    if (!tlsState) return -1;
    tlsState->socket.deadline = deadlineAfter(getTimeout());
    int rc = 0;
    do {
        rc = mbedtls_ssl_write(&tlsState->ssl, data, length);
    } while ((rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE) &&
             Clock::now() < tlsState->socket.deadline);
    if (rc >= 0) return rc;
    logger_->error("mbedtls_ssl_write failed {}", tlsError(rc));
    // A record cut off part-way (time-out included) cannot be resumed or sent again, so the
    // session is over.
    close();
    return -1;
}

}  // namespace linkwork

/*
 * Runs a small mbedTLS server on loopback whose behaviour after the accept depends on the chosen
 * mode. The constructor loads the certificate and key, binds a listener and starts a thread;
 * serve() accepts connections there and hands each socket to serveOne(), which shakes hands and
 * plays the mode. The stop flag and the two counters are atomics shared between that thread and
 * the test. A failed setup starts no thread and leaves listener_ at -1, which is what ok() looks
 * at.
 */
#include "tests/linkwork/tls_test_server.hpp"

#include <arpa/inet.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace linkwork_test {

// The members point at each other: config refers to cert, key and drbg, and drbg to entropy. The
// struct must therefore stay at one address, which the unique_ptr gives it.
struct TlsTestServer::Tls {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_x509_crt cert;
    mbedtls_pk_context key;
    mbedtls_ssl_config config;
    bool ok = false;

    // All contexts are initialised before the first step that can fail, so the destructor can free
    // each of them even when the chain below stops early.
    Tls(const std::string& certFile, const std::string& keyFile) {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        mbedtls_x509_crt_init(&cert);
        mbedtls_pk_init(&key);
        mbedtls_ssl_config_init(&config);
        static const unsigned char personal[] = "vestra-test-srv";
        ok = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, personal,
                                   sizeof personal - 1) == 0 &&
             mbedtls_x509_crt_parse_file(&cert, certFile.c_str()) == 0 &&
             mbedtls_pk_parse_keyfile(&key, keyFile.c_str(), nullptr) == 0 &&
             mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_SERVER,
                                         MBEDTLS_SSL_TRANSPORT_STREAM,
                                         MBEDTLS_SSL_PRESET_DEFAULT) == 0 &&
             mbedtls_ssl_conf_own_cert(&config, &cert, &key) == 0;
        mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &drbg);
        // With the timed receive callback this makes a read give up after 20 ms with
        // MBEDTLS_ERR_SSL_TIMEOUT, which lets the loops in serveOne() look at stop_.
        mbedtls_ssl_conf_read_timeout(&config, 20);
    }
    ~Tls() {
        mbedtls_ssl_config_free(&config);
        mbedtls_pk_free(&key);
        mbedtls_x509_crt_free(&cert);
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

TlsTestServer::TlsTestServer(Mode mode, const std::string& certFile, const std::string& keyFile,
                             bool ipv6)
    : mode_(mode), tls_(std::make_unique<Tls>(certFile, keyFile)) {
    if (!tls_->ok) return;
    // Large enough for either address family. The port stays zero, so bind picks a free one and
    // getsockname below reads it back.
    sockaddr_storage address{};
    socklen_t size = 0;
    if (ipv6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_loopback;
        size = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof v4;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto* raw = reinterpret_cast<sockaddr*>(&address);
    if (fd < 0 || ::bind(fd, raw, size) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, raw, &size) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    listener_ = fd;
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                       : reinterpret_cast<sockaddr_in&>(address).sin_port);
    // Started last, because serve() reads listener_ and uses tls_ without a lock.
    thread_ = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer() {
    // The order matters: the thread must have ended before the listener it polls is closed. After
    // a failed setup there is no thread to join.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void TlsTestServer::serve() {
    while (!stop_) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        serveOne(fd);
    }
}

// Takes ownership of fd: mbedtls_net_free closes it on both ways out.
void TlsTestServer::serveOne(int fd) {
    mbedtls_net_context net;
    mbedtls_net_init(&net);
    net.fd = fd;
    // The loop occupies the server's one thread, so a later client is not accepted until the
    // server stops.
    if (mode_ == Mode::Silent) {
        while (!stop_) ::usleep(10000);
        mbedtls_net_free(&net);
        return;
    }
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    mbedtls_ssl_setup(&ssl, &tls_->config);
    mbedtls_ssl_set_bio(&ssl, &net, mbedtls_net_send, nullptr, mbedtls_net_recv_timeout);

    int rc = 0;
    // A timeout or a want-read/want-write result means the handshake is unfinished and is tried
    // again; another error ends it. Only rc == 0 counts as a handshake.
    while ((rc = mbedtls_ssl_handshake(&ssl)) != 0 && !stop_) {
        if (rc != MBEDTLS_ERR_SSL_TIMEOUT && rc != MBEDTLS_ERR_SSL_WANT_READ &&
            rc != MBEDTLS_ERR_SSL_WANT_WRITE) {
            break;
        }
    }
    if (rc == 0) {
        ++handshakes_;
        if (mode_ == Mode::CloseNotify) {
            mbedtls_ssl_close_notify(&ssl);
            // Give the client the chance to answer before the socket goes.
            unsigned char scratch[64];
            // At 20 ms a read, 50 tries wait about one second at most.
            for (int i = 0; i < 50 && !stop_; ++i) {
                rc = mbedtls_ssl_read(&ssl, scratch, sizeof scratch);
                if (rc != MBEDTLS_ERR_SSL_TIMEOUT) break;
            }
        } else if (mode_ == Mode::Echo) {
            unsigned char buffer[4096];
            while (!stop_) {
                rc = mbedtls_ssl_read(&ssl, buffer, sizeof buffer);
                if (rc == MBEDTLS_ERR_SSL_TIMEOUT) continue;
                if (rc <= 0) break;
                // A write may take fewer bytes than offered, so done moves on by what was sent
                // until all rc bytes are out.
                for (int done = 0; done < rc;) {
                    const int n = mbedtls_ssl_write(&ssl, buffer + done, rc - done);
                    if (n <= 0) break;
                    done += n;
                }
            }
        }
    }
    // Drop comes straight here after the handshake, so the client sees the connection end with no
    // close-notify.
    mbedtls_ssl_free(&ssl);
    mbedtls_net_free(&net);
}

}  // namespace linkwork_test

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace linkwork_test {

// A TLS server on loopback (an ephemeral port) on its own thread, one connection at a time.
// Every wait inside it is short and checks the stop flag, so it never holds a test up.
class TlsTestServer {
  public:
    enum class Mode {
        Echo,         // handshake, then send back whatever arrives
        Silent,       // accept the TCP connection and never answer
        CloseNotify,  // handshake, then end the session with a close-notify alert
        Drop,         // handshake, then close the TCP connection without an alert
    };

    // On 127.0.0.1, or on ::1 when `ipv6` is set.
    TlsTestServer(Mode mode, const std::string& certFile, const std::string& keyFile,
                  bool ipv6 = false);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    bool ok() const { return listener_ >= 0; }
    std::uint16_t port() const { return port_; }
    int accepted() const { return accepted_; }
    int handshakes() const { return handshakes_; }

  private:
    struct Tls;
    void serve();
    void serveOne(int fd);

    Mode mode_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> handshakes_{0};
    std::unique_ptr<Tls> tls_;
    std::thread thread_;
};

}  // namespace linkwork_test

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linkwork_test {

// A listening socket on a loopback address (127.0.0.1 or ::1) with an ephemeral port. The
// transport under test connects into the listen backlog, so the test takes the connection with
// accept() afterwards and plays the peer from its own thread: no peer thread, no sleeps.
class TcpListener {
  public:
    explicit TcpListener(const std::string& address = "127.0.0.1", int backlog = 4);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    int accept();  // the peer's descriptor, -1 when nothing connects within 2 s

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Starts a connect to 127.0.0.1:port without waiting for it; the descriptor, to be closed.
int startConnect(std::uint16_t port);

// A loopback port where nothing listens.
std::uint16_t closedPort();

void sendAll(int fd, const std::vector<std::uint8_t>& bytes);
// Reads until `n` bytes came, the peer ended the stream, or 2 s of silence.
std::vector<std::uint8_t> receive(int fd, std::size_t n);
// Closes with a reset instead of an orderly end of stream.
void resetAndClose(int fd);

}  // namespace linkwork_test

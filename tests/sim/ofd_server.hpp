#pragma once

// A test OFD server on 127.0.0.1: it accepts connections on an ephemeral port, reads one message
// per connection (a 30-byte header whose 16-bit little-endian value at offset 24 is the length
// of the body that follows), records it, and answers as its script says.
//
//   sim::OfdServer ofd({sim::ofdMessage(body)});      // one whole reply
//   ... point the driver at 127.0.0.1:ofd.port() ...
//   ofd.messages();                                     // what it received
//
// Thread-safe; the destructor closes every connection and joins every thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim {

struct OfdScript {
    // Exactly the bytes that go back.
    std::vector<std::uint8_t> reply;
    // The reply goes out in this many writes of about equal size, `writeDelay` apart.
    std::size_t writes = 1;
    std::chrono::milliseconds writeDelay{20};
    // Reads the message and answers nothing, holding the connection open until it ends.
    bool silent = false;
};

// A message of the OFD exchange: the header (zeros but its length field) and `body`.
std::vector<std::uint8_t> ofdMessage(const std::vector<std::uint8_t>& body);
// A header that declares `declared` body bytes, followed by `actual` body bytes.
std::vector<std::uint8_t> ofdMessageDeclaring(std::size_t declared, std::size_t actual);

class OfdServer {
  public:
    explicit OfdServer(OfdScript script);
    ~OfdServer();
    OfdServer(const OfdServer&) = delete;
    OfdServer& operator=(const OfdServer&) = delete;

    std::uint16_t port() const;
    // Connections accepted so far.
    std::size_t connectionCount() const;
    // The whole messages received, in order.
    std::vector<std::vector<std::uint8_t>> messages() const;
    // Waits until `count` messages were received; false when the timeout passed first.
    bool waitForMessages(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vestra {

// Collects the OFD server's reply from the reads of a stream: a 30-byte header whose 16-bit
// little-endian value at offset 24 is the length of the body that follows. Nothing else of the
// header is examined. Reads go into room(), which never reaches past the declared reply once
// the header is known; bytes beyond the declared reply that came in the same read as the
// header make the reply overlong, an error.
class OfdReplyReader {
  public:
    static constexpr std::size_t kHeaderSize = 30;
    static constexpr std::size_t kLengthOffset = 24;
    // Room offered before the header is known.
    static constexpr std::size_t kFirstBufferSize = 1024;

    OfdReplyReader();

    // Where the next read goes; empty once the reply is complete or overlong.
    std::span<std::uint8_t> room();
    // `count` bytes were read into room(); more than room() holds is refused (false).
    bool received(std::size_t count);

    bool complete() const { return expected_ && received_ == *expected_; }
    bool overlong() const { return expected_ && received_ > *expected_; }
    // Header plus declared body, once the header is in.
    std::optional<std::size_t> expected() const { return expected_; }
    std::size_t receivedCount() const { return received_; }
    // The whole reply, once; empty unless complete().
    std::vector<std::uint8_t> take();

  private:
    std::vector<std::uint8_t> buffer_;
    std::size_t received_ = 0;
    std::optional<std::size_t> expected_;
};

}  // namespace vestra

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace spdlog {
class logger;
}

namespace vestra {

// One V2 packet as it is received, unstuffed in place in the reply buffer. Its bytes so far are
// always buffer[0, held()), the start byte first, and nothing else describes where the packet
// stands: a start byte inside a packet begins the new one at offset 0 again, and a stuffing error
// in the body drops back to what was held before the read.
//
// Raw bytes are read to readPosition(), at most wanted() of them. wanted() is what the packet
// still lacks (unstuffed bytes, so the raw bytes read can never run past the packet), and it
// never reaches past the end of the buffer; every raw byte yields at most one packet byte, so
// they can be unstuffed where they lie.
class V2PacketAssembly {
  public:
    enum class Step {
        More,      // the packet is not complete yet: read again
        Complete,  // buffer[0, held()) is the whole packet
        Broken,    // the packet cannot be used (stuffing error in the header, LEN below 2)
        // After either, rest() holds the raw bytes of the read that came after the packet's end.
    };

    V2PacketAssembly(std::vector<std::uint8_t>& buffer, spdlog::logger& log);

    // Raw bytes the next read may bring; 0 when the packet does not fit the buffer.
    std::size_t wanted() const;
    std::uint8_t* readPosition() { return buffer_.data() + held_; }

    // Takes `n` raw bytes that were read to readPosition(); `n` is at most wanted().
    Step take(std::size_t n);

    std::size_t held() const { return held_; }
    // The LEN field, once the header is complete.
    std::size_t len() const { return len_; }
    // Raw bytes of the last read after a complete or broken packet: they belong to the next
    // receive.
    std::span<const std::uint8_t> rest() const { return rest_; }

  private:
    enum class Phase { Hunt, Header, Body };

    void restart();
    // Ends the read at its raw byte `last` with `step`; the bytes after it up to `end` are rest().
    Step endAt(std::size_t last, std::size_t end, Step step);

    std::vector<std::uint8_t>& buffer_;
    spdlog::logger& log_;
    Phase phase_ = Phase::Hunt;
    std::size_t held_ = 0;
    std::size_t len_ = 0;
    bool escape_ = false;  // a 9F waits for its second byte
    std::span<const std::uint8_t> rest_;
};

}  // namespace vestra

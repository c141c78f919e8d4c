#pragma once

// The message buffer of a document run: the document engine writes a text only when it fits
// whole, so a call that answers "buffer too small" is made again with twice the room, up to a
// bound that keeps one document from holding unbounded memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dapi/dapi_fr.h"

namespace vestra {

class EngineBuffer {
  public:
    static constexpr std::size_t kFirstSize = 2048;
    static constexpr std::size_t kLargestSize = 4 * 1024 * 1024;

    explicit EngineBuffer(std::size_t firstSize = kFirstSize,
                          std::size_t largestSize = kLargestSize)
        : bytes_(firstSize, '\0'), largest_(largestSize) {}

    // Calls write(data, size, &length) until it answers anything but DAPI_FR_BUFFER_TOO_SMALL
    // or the buffer cannot grow any more; returns the last answer. The text is what the last
    // call wrote (empty when it wrote nothing).
    template <class Write>
    std::int32_t fill(Write&& write) {
        while (true) {
            length_ = 0;
            const std::int32_t code = write(bytes_.data(), bytes_.size(), &length_);
            if (code != DAPI_FR_BUFFER_TOO_SMALL || !grow()) return code;
        }
    }

    // Whether the buffer could double within its bound (it is zero-filled again either way).
    bool grow() {
        if (bytes_.size() >= largest_) return false;
        bytes_.assign(bytes_.size() * 2 > largest_ ? largest_ : bytes_.size() * 2, '\0');
        length_ = 0;
        return true;
    }

    std::size_t size() const { return bytes_.size(); }
    std::string_view text() const {
        return {bytes_.data(), length_ <= bytes_.size() ? length_ : 0};
    }

  private:
    std::string bytes_;
    std::size_t largest_;
    std::size_t length_ = 0;
};

}  // namespace vestra

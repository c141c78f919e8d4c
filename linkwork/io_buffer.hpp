#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace linkwork {

// One block of a buffer sequence; writing reads the blocks in order, reading fills them in order.
struct ConstBuffer {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct MutableBuffer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

using ConstBufferSequence = std::span<const ConstBuffer>;
using MutableBufferSequence = std::span<const MutableBuffer>;

template <typename Sequence>
std::size_t totalSize(const Sequence& buffers) {
    std::size_t total = 0;
    for (const auto& b : buffers) total += b.size;
    return total;
}

}  // namespace linkwork

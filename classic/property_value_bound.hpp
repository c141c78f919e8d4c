#pragma once

// The size bound of the texts and byte arrays a client stores in properties. The longest value
// any method needs is far below it (a TLV value holds at most 65535 bytes, a declarative
// document a few kilobytes); without it, a few reads of one stored value could take a server's
// memory and time.

#include <cstddef>
#include <string_view>

namespace vestra {

inline constexpr std::size_t kMaxPropertyValueBytes = std::size_t{1} << 20;

[[noreturn]] void throwPropertyValueTooLong(std::string_view name, std::size_t size);

// OutOfRangeException (-9) naming the property when a value of `size` bytes passes the bound.
inline void checkPropertyValueSize(std::string_view name, std::size_t size) {
    if (size > kMaxPropertyValueBytes) [[unlikely]] {
        throwPropertyValueTooLong(name, size);
    }
}

}  // namespace vestra

#pragma once

// Byte helpers the classic family tests build expected requests with.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vestra::test {

using Bytes = std::vector<std::uint8_t>;

// `value` as `width` little-endian bytes.
inline Bytes le(std::uint64_t value, int width) {
    Bytes b;
    for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return b;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The bytes of a text as they stand (no code page conversion).
inline Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace vestra::test

// V2 byte stuffing on raw input: unstuffing never reads or writes outside the range, only
// stuffed text unstuffs, and the two directions undo each other.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_environment.hpp"
#include "protocol/protocol_v2.hpp"

using vestra::ProtocolV2;
using vestra_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so the sanitizer sees any step past the range's end.
    std::vector<std::uint8_t> raw(data, data + size);
    const std::int64_t n = ProtocolV2::unstuff(raw.data(), raw.size());
    require(n >= -1 && n <= static_cast<std::int64_t>(size), "unstuffed length out of range");
    if (n >= 0) {
        // Stuffing is one-to-one: what unstuffs must be exactly the stuffed form of its result.
        std::vector<std::uint8_t> again;
        ProtocolV2::stuff(raw.data(), static_cast<std::size_t>(n), again);
        require(again == std::vector<std::uint8_t>(data, data + size),
                "unstuffed bytes do not stuff back to the input");
    }

    std::vector<std::uint8_t> stuffed;
    std::vector<std::size_t> positions;
    ProtocolV2::stuff(data, size, stuffed, &positions);
    require(positions.size() == size, "one position per input byte");
    for (std::size_t i = 0; i < stuffed.size(); ++i) {
        require(stuffed[i] != ProtocolV2::kStart, "a raw start byte inside stuffed bytes");
    }
    for (std::size_t i = 0; i < size; ++i) {
        require(positions[i] < stuffed.size() &&
                    (i == 0 ? positions[i] == 0 : positions[i] > positions[i - 1]),
                "stuffed positions out of order");
    }
    const std::int64_t back = ProtocolV2::unstuff(stuffed.data(), stuffed.size());
    require(back == static_cast<std::int64_t>(size), "stuffed bytes do not unstuff");
    require(std::equal(data, data + size, stuffed.begin()), "stuffing does not round-trip");
    return 0;
}

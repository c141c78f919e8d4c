// The OFD reply reader over arbitrary server bytes, cut into arbitrary reads: the first input
// byte of every step gives the size of the next read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/ofd_reply_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vestra::OfdReplyReader reader;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t want = data[at++] + 1;
        const auto room = reader.room();
        if (room.empty()) break;
        std::size_t n = want < room.size() ? want : room.size();
        if (n > size - at) n = size - at;
        std::memcpy(room.data(), data + at, n);
        if (!reader.received(n)) std::abort();
        at += n;
    }
    if (reader.expected() && *reader.expected() > vestra::OfdReplyReader::kHeaderSize + 0xFFFF) {
        std::abort();
    }
    if (reader.complete() && reader.take().size() != *reader.expected()) std::abort();
    return 0;
}

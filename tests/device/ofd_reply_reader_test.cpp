// The OFD reply collected from stream reads of every size.
#include "device/ofd_reply_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/sim/ofd_server.hpp"

namespace vestra {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds byte streams to the reply reader as a socket would and compares its state afterwards. A
// reply is a 30-byte header that declares the body size, followed by the body. The caller asks for
// room, writes into it and reports the count through received; once the header is in, the reader
// knows the expected total and limits the room to it. The reply can be taken only when that total
// has arrived exactly.
struct Outcome {
    bool complete = false;
    bool overlong = false;
    std::optional<std::size_t> expected;
    std::size_t received = 0;
};

// Feeds `stream` in reads of the given sizes (the last read takes the rest), each cut to the
// room offered, as a stream read would be.
Outcome feed(OfdReplyReader& reader, const Bytes& stream, const std::vector<std::size_t>& reads) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const auto room = reader.room();
        // Empty room means the reader wants no more, so the rest of the stream stays unread.
        if (room.empty()) break;
        std::size_t n = i < reads.size() ? reads[i] : stream.size() - at;
        // The smallest of the three keeps the copy inside both the room offered and the bytes
        // left.
        n = std::min({n, room.size(), stream.size() - at});
        std::memcpy(room.data(), stream.data() + at, n);
        EXPECT_TRUE(reader.received(n));
        at += n;
    }
    return {reader.complete(), reader.overlong(), reader.expected(), reader.receivedCount()};
}

// The expected total is 30 plus the declared body: 200 gives 230. Reads of 25, 1 and 4 complete
// the header in pieces. A body of 20 declared as 10 is overlong when read at once, 50 bytes
// against 40, but after a separate header read the room is just 10, so the reader stops at 40,
// complete.
TEST(OfdReplyReader, CollectsTheDeclaredReplyFromAnyReads) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::size_t> reads;
        bool complete;
        bool overlong;
        std::optional<std::size_t> expected;
        std::size_t received;
    };
    const Bytes body200 = sim::ofdMessageDeclaring(200, 200);
    const Bytes big = sim::ofdMessageDeclaring(3000, 3000);
    const std::vector<Case> cases{
        {"oneRead", body200, {}, true, false, 230, 230},
        {"byteByByte", body200, std::vector<std::size_t>(230, 1), true, false, 230, 230},
        {"headerSplitAtTheLength", body200, {25, 1, 4, 100}, true, false, 230, 230},
        {"emptyBody", sim::ofdMessageDeclaring(0, 0), {}, true, false, 30, 30},
        {"beyondTheFirstBuffer", big, {1000, 24, 2006}, true, false, 3030, 3030},
        {"largestDeclared", sim::ofdMessageDeclaring(65535, 65535), {}, true, false, 65565, 65565},
        {"shorter", sim::ofdMessageDeclaring(100, 50), {}, false, false, 130, 80},
        {"insideTheHeader", Bytes(29, 0x11), {}, false, false, std::nullopt, 29},
        // Extra bytes in the read that brought the header: refused, never stored.
        {"longerInOneRead", sim::ofdMessageDeclaring(10, 20), {}, false, true, 40, 50},
        // Once the header is known no room is offered past the declared end.
        {"longerLater", sim::ofdMessageDeclaring(10, 20), {30, 100}, true, false, 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OfdReplyReader reader;
        const Outcome o = feed(reader, c.stream, c.reads);
        EXPECT_EQ(o.complete, c.complete);
        EXPECT_EQ(o.overlong, c.overlong);
        EXPECT_EQ(o.expected, c.expected);
        EXPECT_EQ(o.received, c.received);
        // A complete reply must offer no more room.
        EXPECT_TRUE(reader.room().empty() || !c.complete);
        const Bytes reply = reader.take();
        if (c.complete) {
            EXPECT_EQ(reply, Bytes(c.stream.begin(), c.stream.begin() + *c.expected));
        } else {
            // An unfinished or overlong reply yields nothing, so a caller cannot mistake a
            // fragment for an answer.
            EXPECT_TRUE(reply.empty());
        }
    }
}

TEST(OfdReplyReader, RefusesACountBeyondItsRoom) {
    OfdReplyReader reader;
    // A count one past the first buffer is refused and leaves the state unchanged, so the reader
    // can still collect a whole reply afterwards.
    EXPECT_FALSE(reader.received(OfdReplyReader::kFirstBufferSize + 1));
    EXPECT_EQ(reader.receivedCount(), 0u);
    const Bytes m = sim::ofdMessageDeclaring(2, 2);
    std::memcpy(reader.room().data(), m.data(), m.size());
    EXPECT_TRUE(reader.received(m.size()));
    EXPECT_TRUE(reader.complete());
    // The 32-byte reply is complete and the room is empty, so even a single further byte is
    // refused.
    EXPECT_FALSE(reader.received(1));
}

}  // namespace
}  // namespace vestra

#pragma once

// Device-side helpers for scripting protocol V1 in tests.

#include <cstdint>
#include <functional>
#include <memory>

#include "tests/protocol/scripted_io.hpp"

namespace vestra_test {

inline constexpr std::uint8_t kEnq = 0x05, kStx = 0x02, kAck = 0x06, kNak = 0x15;

inline std::uint8_t lrcOf(const Bytes& lenAndCommand) {
    std::uint8_t x = 0;
    for (std::uint8_t b : lenAndCommand) x ^= b;
    return x;
}

// STX, LEN, the bytes, LRC.
inline Bytes v1Frame(const Bytes& command) {
    Bytes lenAndCommand{static_cast<std::uint8_t>(command.size())};
    lenAndCommand.insert(lenAndCommand.end(), command.begin(), command.end());
    Bytes frame{kStx};
    frame.insert(frame.end(), lenAndCommand.begin(), lenAndCommand.end());
    frame.push_back(lrcOf(lenAndCommand));
    return frame;
}

// A well-behaved device: NAK to ENQ, ACK and `answer(command)` to a request frame, nothing to
// the driver's ACK. `reply` turns the ACK and the answer frame into queued chunks.
inline void actAsV1Device(ScriptedDevice& device, std::function<Bytes(const Bytes&)> answer,
                          std::function<void(ScriptedDevice&, const Bytes&)> reply = {}) {
    device.onWrite = [answer = std::move(answer), reply = std::move(reply)](ScriptedDevice& d,
                                                                            const Bytes& written) {
        if (written == Bytes{kEnq}) {
            d.queue({kNak});
        } else if (written.size() > 2 && written[0] == kStx) {
            const Bytes command(written.begin() + 2, written.end() - 1);
            Bytes out{kAck};
            const Bytes frame = v1Frame(answer(command));
            out.insert(out.end(), frame.begin(), frame.end());
            if (reply) {
                reply(d, out);
            } else {
                d.queue(out);
            }
        }
    };
}

// The echoed code and result 0 for any command.
inline Bytes echoOk(const Bytes& command) {
    Bytes answer{command[0]};
    if (command[0] == 0xFF) answer.push_back(command[1]);
    answer.push_back(0);
    return answer;
}

}  // namespace vestra_test

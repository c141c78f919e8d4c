#pragma once

// A framing protocol over a scripted device (see ScriptedIo), for protocol and command tests.

#include <cstdint>
#include <memory>

#include "protocol/byte_stream.hpp"
#include "protocol/printer_protocol.hpp"
#include "protocol/response_head.hpp"
#include "tests/protocol/scripted_io.hpp"

namespace vestra_test {

// `kDefaultMs` is both the protocol timeout and the deadline of an exchange unless a test names
// others.
template <class Protocol, std::int64_t kDefaultMs>
struct ScriptedProtocol {
    explicit ScriptedProtocol(std::int64_t timeoutMs = kDefaultMs)
        : protocol(std::make_unique<Protocol>(std::make_unique<ScriptedIo>(device))) {
        protocol->setTimeout(timeoutMs);
        if constexpr (requires { protocol->setAckTimeout(timeoutMs); }) {
            protocol->setAckTimeout(timeoutMs);
        }
    }

    // One exchange as the execute step runs it: under the lock, into a reset stream.
    std::int32_t exchange(const vestra::BaseCommand& command, vestra::ByteStream& stream,
                          std::int64_t ms = kDefaultMs) {
        stream.reset();
        vestra::BaseResponse response;
        vestra::ExchangeContext context{&command, protocol.get(), &response,
                                        vestra::Deadline::startingNow(ms), &stream};
        auto lock = protocol->lock();
        return protocol->exchange(command, context);
    }

    // Declared before the protocol, which is built over it.
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    std::unique_ptr<Protocol> protocol;
};

}  // namespace vestra_test

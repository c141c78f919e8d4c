/*
 * Replaces the wire exchange with answers cut in order from a byte script, using one cursor that
 * moves forward with each answered command.
 */
#include "fuzz/answer_script_protocol.hpp"

#include <algorithm>

#include "fuzz/scripted_device_io.hpp"
#include "messages/result_code.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/protocol_command.hpp"

namespace vestra_fuzz {

namespace {

constexpr std::size_t kReplyCapacity = 1024;

std::shared_ptr<spdlog::logger> quietLogger() {
    static const auto logger = vestra_test::InProcessIo::quietLogger("AnswerScriptProtocol");
    return logger;
}

}  // namespace

// The script is kept as a pointer, not copied, so its bytes must outlive the last exchange.
AnswerScriptProtocol::AnswerScriptProtocol(const std::uint8_t* script, std::size_t size)
    // The transport is never written or read: it only carries the open flag.
    : PrinterProtocol(std::make_unique<ScriptedDeviceIo>(script, 0, 0), quietLogger(),
                      kReplyCapacity, 1),
      script_(script),
      size_(size) {}

bool AnswerScriptProtocol::doConnect() { return ioLayer().open(); }

std::int32_t AnswerScriptProtocol::exchange(const vestra::BaseCommand& command,
                                            vestra::ExchangeContext& context) {
    // A refused command returns before the cursor moves, leaving its piece for the next one.
    if (!command.validate(info())) return vestra::result::kIncorrectParameters;
    vestra::ByteStream& stream = *context.stream;
    stream.reset();
    command.serialize(stream, info());
    if (next_ >= size_) return -1;
    // The earlier bounds check keeps this subtraction from wrapping. With size 5, cursor 3 and
    // length byte 200, one byte remains: length is 1 and the cursor ends at 5.
    const std::size_t length = std::min<std::size_t>(script_[next_], size_ - next_ - 1);
    // The serialised request is discarded here, as the same stream carries the answer back.
    stream.reset();
    vestra::writeCommandCode(stream, command.code);
    stream.write(script_ + next_ + 1, length);
    next_ += 1 + length;
    stream.setReadPosition(0);
    ++answered_;
    return 0;
}

std::unique_ptr<AnswerScriptProtocol> answerScript(const std::uint8_t* data, std::size_t size) {
    auto protocol = std::make_unique<AnswerScriptProtocol>(data, size);
    protocol->connect();
    return protocol;
}

}  // namespace vestra_fuzz

/*
 * Carries commands over a link as length-prefixed frames and reads back the answers. doConnect
 * opens the transport and repeats waitReady until the device replies NAK to an ENQ. exchange
 * builds the request in the context's stream, sends it, and readAnswer collects the reply into the
 * same buffer, overwriting the request. A link failure clears ready_, which sends the next
 * exchange through waitReady first. plainTransfer_ drops STX, LRC and the ENQ/ACK handshake,
 * leaving LEN and data, so it must match the device's mode. One Deadline bounds a whole operation,
 * not each read or write.
 */
#include "protocol/protocol_v1.hpp"

#include <spdlog/logger.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#include "linkwork/hot_path.hpp"
#include "linkwork/io_layer.hpp"
#include "linkwork/logger.hpp"
#include "messages/message_catalogue.hpp"
#include "messages/result_code.hpp"
#include "protocol/answer_secret_marks.hpp"
#include "protocol/byte_stream.hpp"
#include "protocol/response_head.hpp"
#include "protocol/service_command.hpp"

namespace vestra {

namespace {

// The most that the one-byte LEN can describe, counting the command code and its data.
constexpr std::size_t kMaxLen = 0xFF;

// XOR of all the bytes, 0 for none. Callers start at LEN and leave STX out: LEN 01 and the single
// byte 10 give 11.
std::uint8_t lrc(const std::uint8_t* data, std::size_t n) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= data[i];
    }
    return x;
}

}  // namespace

// Uses up what is left of the deadline before a failure is returned, so a caller that would
// otherwise try again finds no time left to do so.
void waitOut(const Deadline& deadline) {
    const std::int64_t left = deadline.remaining();
    if (left > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }
}

ProtocolV1::ProtocolV1(std::unique_ptr<linkwork::IoLayer> io)
    : PrinterProtocol(std::move(io),
                      linkwork::getLogger(linkwork::objectLoggerName("ProtocolV1", this)),
                      kReplyCapacity, ProtocolInfo::kV1) {}

// Disconnecting has to happen here: once the base destructor runs, virtual calls no longer reach
// this class's doDisconnect.
ProtocolV1::~ProtocolV1() { disconnect(); }

const AnswerFraming* ProtocolV1::answerFraming() const {
    // STX, LEN, the answer, LRC; link control bytes (ACK, NAK, fillers) stand between frames.
    static constexpr AnswerFraming kFramed{.start = STX, .lengthSize = 1, .checkSize = 1};
    // LEN and the answer, one frame after the other.
    static constexpr AnswerFraming kPlain{.lengthSize = 1};
    // The answer depends on the mode at the time of the call, so it has to be asked for again
    // after a switch. Both objects are static, so the pointer itself stays valid.
    return plainTransfer_ ? &kPlain : &kFramed;
}

void ProtocolV1::setAckTimeout(std::int64_t ms) {
    if (ms == ackTimeout_) {
        return;
    }
    // The value is stored even when the warnings below fire. One equal to getTimeout() turns off
    // the separate ACK limit in readAnswer.
    ackTimeout_ = ms;
    if (getTimeout() < ms) {
        log().warn("ACK timeout > timeout");
    }
    if (ms < 1000) {
        log().warn("ack_timeout too short <1 second");
    }
}

void ProtocolV1::setPlainTransfer(bool on) {
    if (on == plainTransfer_) {
        return;
    }
    plainTransfer_ = on;
    log().info("plain transfer mode {}", on ? "enabled" : "disabled");
}

void ProtocolV1::onConnected() {
    if (plainTransferAuto_) {
        switchToPlainTransfer();
    }
}

void ProtocolV1::doDisconnect() {
    PrinterProtocol::doDisconnect();
    // A new connection starts framed. If the flag stayed set, waitReady would report ready without
    // asking the device, and requests would go out without STX and LRC.
    plainTransfer_ = false;
}

bool ProtocolV1::switchToPlainTransfer() {
    log().info("trying to switch to plain transfer");
    if (!io().supportsPlainTransfer()) {
        log().warn("plain transfer does not supported by underlying IO layer");
        return false;
    }
    try {
        // This command and its answer still travel framed. The flag changes only after the device
        // has answered with error 0, so a refusal or an exception from execute leaves both sides'
        // framing as it was. onConnected ignores the result, so a failed switch does not undo the
        // connection.
        const BaseResponse response = execute<BaseResponse>(PlainTransferModeOnCommand());
        if (response.error != 0) {
            log().error("failed to switch to plain transfer: {}",
                        errorText(response.error, getLanguage()));
            return false;
        }
        setPlainTransfer(true);
        log().info("successfully switched to plain transfer mode!");
        return true;
    } catch (const std::exception& e) {
        log().error("failed to switch to plain transfer: {}", e.what());
    } catch (...) {
        log().error("failed to switch to plain transfer: {}", "unknown error");
    }
    return false;
}

bool ProtocolV1::refreshFromStart(const Deadline& deadline) {
    if (deadline.timeoutMs <= 0) {
        return false;
    }
    // Counts the transport's wait from the deadline's start instead of reading the clock again.
    // That is right only while almost no time has passed since then; exchange uses it for its
    // first write alone.
    io().setTimeoutFrom(deadline.timeoutMs, deadline.start);
    return true;
}

bool ProtocolV1::writeControl(std::uint8_t byte, const Deadline& deadline) {
    // A write that takes 0 bytes is tried again until the deadline ends the loop; a negative
    // result fails at once.
    while (refresh(deadline)) {
        const std::int64_t n = io().write(&byte, 1);
        if (n < 0) {
            return false;
        }
        if (n == 1) {
            return true;
        }
    }
    return false;
}

bool ProtocolV1::doConnect() {
    const Deadline deadline = Deadline::startingNow(getTimeout());
    io().setTimeout(getTimeout());
    if (!io().open()) {
        ready_ = false;
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            // Bytes left over from the failed attempt must not be taken for an answer to the next
            // one.
            io().clearReceiveBuffer();
        }
        if (!io().isOpen()) {
            ready_ = false;
            return false;
        }
        if (waitReady(deadline)) {
            ready_ = true;
            return true;
        }
        ready_ = false;
        if (deadline.expired()) {
            log().error("can't get NAK in {}ms. stopping...", deadline.elapsed());
            return false;
        }
        // A wait that failed at once (a refused write) must not turn into a busy loop.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<std::int64_t>(10, deadline.remaining())));
    }
}

// Asks with ENQ until the device replies NAK, which means it is idle and expects a command. An ACK
// means it still holds an old answer, so that frame is read, acknowledged and dropped, and ENQ is
// sent again. Plain transfer has no such handshake and counts as ready at once.
bool ProtocolV1::waitReady(const Deadline& deadline) {
    if (plainTransfer_) {
        return true;
    }
    enum class State { Ask, Listen, Inspect, Pending, Acknowledge };
    std::vector<std::uint8_t> buf(replyCapacity());
    std::size_t count = 0;
    std::size_t examined = 0;
    State state = State::Ask;
    while (refresh(deadline)) {
        switch (state) {
            case State::Ask: {
                // Emptying both the transport and the counters ensures that a NAK seen later
                // replies to this ENQ and not to an earlier one.
                io().clearReceiveBuffer();
                count = 0;
                examined = 0;
                const std::uint8_t enq = ENQ;
                const std::int64_t n = io().write(&enq, 1);
                if (n < 0) {
                    return false;
                }
                if (n == 1) {
                    state = State::Listen;
                }
                break;
            }
            case State::Listen: {
                // Once all bytes have been looked at, reading restarts at the front, so a long run
                // of fillers cannot fill the buffer.
                if (examined == count) {
                    count = examined = 0;
                }
                const std::int64_t n = io().read(buf.data() + count, buf.size() - count);
                if (n < 0) {
                    log().error("read failed");
                    return false;
                }
                if (n > 0) {
                    count += static_cast<std::size_t>(n);
                    state = State::Inspect;
                }
                break;
            }
            case State::Inspect: {
                state = State::Listen;
                while (examined < count) {
                    const std::uint8_t b = buf[examined];
                    if (b == NAK) {
                        return true;
                    }
                    if (b == ACK) {
                        // Keep only the pending answer, so the largest one fits the buffer.
                        std::memmove(buf.data(), buf.data() + examined + 1, count - examined - 1);
                        count -= examined + 1;
                        examined = 0;
                        state = State::Pending;
                        break;
                    }
                    // A byte that is neither NAK, ACK nor FILLER makes the reply meaningless, so a
                    // new ENQ is sent and the rest is thrown away.
                    if (b != FILLER) {
                        state = State::Ask;
                        break;
                    }
                    ++examined;
                }
                break;
            }
            case State::Pending: {
                // The device still holds an answer to an earlier command: take it and drop it.
                if (count >= 1 && buf[0] != STX) {
                    waitOut(deadline);
                    return false;
                }
                // The 3 stands for STX, LEN and LRC: with LEN 5 the frame is complete at 8 bytes.
                if (count >= 2 && count >= static_cast<std::size_t>(buf[1]) + 3) {
                    const std::size_t len = buf[1];
                    if (lrc(buf.data() + 1, len + 1) != buf[len + 2]) {
                        waitOut(deadline);
                        return false;
                    }
                    state = State::Acknowledge;
                    break;
                }
                // Reads STX and LEN first, then exactly the rest: with LEN 5 and 2 bytes held, 5 +
                // 3 - 2 = 6 more. Nothing after the frame is consumed.
                const std::size_t want = count >= 2 ? buf[1] + 3 - count : 2 - count;
                const std::int64_t n = io().read(buf.data() + count, want);
                if (n < 0) {
                    return false;
                }
                count += static_cast<std::size_t>(n);
                break;
            }
            case State::Acknowledge: {
                const std::uint8_t ack = ACK;
                const std::int64_t n = io().write(&ack, 1);
                if (n < 0) {
                    return false;
                }
                if (n == 1) {
                    // Dropping the old answer does not prove the device idle; only a NAK to the
                    // next ENQ does.
                    state = State::Ask;
                }
                break;
            }
        }
    }
    return false;
}

// Returns 0 with the stream's read position on the first answer byte, -1 when the link fails or
// time runs out, or kIncorrectParameters when nothing of the command was sent.
VESTRA_HOT std::int32_t ProtocolV1::exchange(const BaseCommand& command, ExchangeContext& context) {
    const Deadline& deadline = context.deadline;
    if (!command.validate(info())) {
        return result::kIncorrectParameters;
    }
    // Until the request is out, only this exchange's own work has run since the deadline
    // started, unless the device had to be made ready first.
    bool fresh = true;
    if (checkStateType_ == kCheckStateEnforced || !ready_) {
        fresh = false;
        ready_ = waitReady(deadline);
        if (!ready_) {
            return -1;
        }
    }
    ByteStream& stream = *context.stream;
    stream.reset();
    const std::uint8_t zero = 0;
    // Counts the bytes before the command code: STX and LEN, or LEN alone. LEN is written as zero
    // first and filled in at head - 1 once serialize has shown how long the request is.
    const std::size_t head = plainTransfer_ ? 1 : 2;
    if (!plainTransfer_) {
        stream.write(&STX, 1);
    }
    stream.write(&zero, 1);
    command.serialize(stream, info());
    const std::size_t len = stream.endPosition() - head;
    if (len > kMaxLen) {
        // The one-byte LEN cannot describe it; a cut LEN would send the device another command.
        log().error("command {:02X} is {} bytes long, protocol v1 carries at most {}", command.code,
                    len, kMaxLen);
        return result::kIncorrectParameters;
    }
    std::vector<std::uint8_t>& buf = stream.buffer();
    buf[head - 1] = static_cast<std::uint8_t>(len);
    if (!plainTransfer_) {
        // Covers LEN and the request. A bare command 10 becomes 02 01 10 11, where 11 is 01 XOR
        // 10.
        const std::uint8_t check = lrc(buf.data() + 1, len + 1);
        stream.write(&check, 1);
    }
    const std::size_t frameSize = stream.endPosition();

    if (io().tracesTraffic()) {
        secrets_.clear();
        command.appendSecretSpans(secrets_);
        // Clears the marks of the previous frame before adding new ones. Spans count from the code
        // byte, so head is added: offset 1 becomes 3 in a framed request and 2 in a plain one.
        markSecrets({});
        for (const SecretSpan& span : secrets_) {
            markSecret({span.offset + head, span.length});
        }
        if (!secrets_.empty() && !plainTransfer_) {
            // The LRC is computed over the secret: with the other bytes known it gives it away.
            markSecret({frameSize - 1, 1});
        }
    }
    std::size_t sent = 0;
    while (sent < frameSize) {
        // Only the first write of a fresh exchange may reuse the start time; after a partial
        // write, or after waitReady, real time has passed and the remaining time has to be worked
        // out again.
        const bool inTime = fresh && sent == 0 ? refreshFromStart(deadline) : refresh(deadline);
        const std::int64_t n = inTime ? io().write(buf.data() + sent, frameSize - sent) : -1;
        if (n < 0) {
            // Marks of bytes that never went out must not mask the next frame's bytes.
            markSecrets({});
            ready_ = false;
            return -1;
        }
        sent += static_cast<std::size_t>(n);
    }
    while (true) {
        // readAnswer gives up first thing once the deadline has passed.
        const std::int32_t rc = readAnswer(context);
        if (rc == 0) {
            return 0;
        }
        // Stays false even if a later read succeeds, so after a damaged answer the next exchange
        // checks the device again. kProtocolError alone leads to another read, without sending the
        // command a second time.
        ready_ = false;
        if (rc != result::kProtocolError) {
            return -1;
        }
    }
}

VESTRA_HOT std::int32_t ProtocolV1::readAnswer(ExchangeContext& context) {
    const Deadline& deadline = context.deadline;
    ByteStream& stream = *context.stream;
    std::vector<std::uint8_t>& buf = stream.buffer();
    std::size_t count = 0;
    bool ackSeen = plainTransfer_;
    // A framed answer needs at least the ACK, STX, LEN and one more byte, a plain one just its
    // LEN. total stays 0 until the frame's size is known.
    const std::size_t needed = plainTransfer_ ? 1 : 4;
    std::size_t total = 0;
    while (total == 0 || count < total) {
        // One clock read gives both the command's and the ACK's time left, and the transport
        // counts the wait from it.
        const Deadline::Clock::time_point now = Deadline::Clock::now();
        const std::int64_t elapsed = deadline.elapsedAt(now);
        const std::int64_t remaining = deadline.timeoutMs - elapsed;
        if (remaining <= 0) {
            ready_ = false;
            return -1;
        }
        std::int64_t wait = remaining;
        // The separate limit applies only until the ACK arrives. With an ACK timeout of 1000, a
        // timeout of 15000 and 400 ms gone, this read waits at most 600 ms.
        if (!ackSeen && ackTimeout_ != getTimeout()) {
            const std::int64_t left = ackTimeout_ - elapsed;
            if (left <= 0) {
                log().warn("ack timeout...stopping");
                return -1;
            }
            wait = std::min(left, remaining);
        }
        io().setTimeoutFrom(wait, now);
        // Once the frame's size is known, read no further than its end: what follows belongs to
        // no one yet.
        const std::size_t room = total != 0 ? total - count : buf.size() - count;
        if (room == 0) {
            waitOut(deadline);
            ready_ = false;
            return -1;
        }
        const std::int64_t n = io().read(buf.data() + count, room);
        if (n < 0) {
            ready_ = false;
            return -1;
        }
        if (n == 0) {
            continue;
        }
        count += static_cast<std::size_t>(n);
        if (total != 0) {
            continue;
        }
        if (!plainTransfer_) {
            // Brings the ACK to the front, or to second place behind one FILLER. For 15 06 02 the
            // 15 is logged and dropped, then 06 is accepted. A lone FILLER has to wait for the
            // next byte to be judged.
            while (!ackSeen && count > 0) {
                if (buf[0] == ACK) {
                    ackSeen = true;
                } else if (buf[0] == FILLER) {
                    if (count < 2) {
                        break;
                    }
                    if (buf[1] != ACK) {
                        // FF and then not ACK can start no answer; only the deadline ends it.
                        waitOut(deadline);
                        ready_ = false;
                        return -1;
                    }
                    ackSeen = true;
                } else {
                    log().error("only 06 or FF expected here, got {:02X}", buf[0]);
                    ready_ = false;
                    // Drop just this byte: an answer may already follow it in the same read.
                    std::memmove(buf.data(), buf.data() + 1, count - 1);
                    --count;
                }
            }
            if (!ackSeen) {
                continue;
            }
        }
        if (count < needed) {
            continue;
        }
        if (plainTransfer_) {
            total = static_cast<std::size_t>(buf[0]) + 1;
        } else {
            const std::size_t off = buf[0] == FILLER ? 1 : 0;
            if (count < off + 3) {
                continue;
            }
            if (buf[off + 1] != STX) {
                waitOut(deadline);
                ready_ = false;
                return -1;
            }
            // The 4 stands for ACK, STX, LEN and LRC: with LEN 5 the total is 9, or 10 behind a
            // FILLER.
            total = static_cast<std::size_t>(buf[off + 2]) + 4 + off;
        }
        // The read that revealed the size may have brought more bytes than the frame has; the
        // surplus is not counted.
        if (count > total) {
            count = total;
        }
    }
    if (plainTransfer_) {
        const std::size_t len = buf[0];
        stream.setEndPosition(len + 1);
        stream.setReadPosition(1);
        return 0;
    }
    const std::size_t off = buf[0] == FILLER ? 1 : 0;
    const std::size_t len = buf[off + 2];
    // A mismatch returns before any ACK is sent, and exchange then reads again for as long as the
    // deadline allows.
    if (lrc(buf.data() + off + 2, len + 1) != buf[off + 3 + len]) {
        ready_ = false;
        return result::kProtocolError;
    }
    // The ACK tells the device that its answer has arrived. If it cannot be written the exchange
    // fails, although the answer itself was complete.
    if (!writeControl(ACK, deadline)) {
        ready_ = false;
        return -1;
    }
    // The end is set before the LRC, so a reader of the stream sees only the answer's own bytes.
    stream.setEndPosition(off + 3 + len);
    stream.setReadPosition(off + 3);
    return 0;
}

}  // namespace vestra

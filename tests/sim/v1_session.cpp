// The device's end of protocol V1: STX/LEN/LRC frames, ENQ/ACK/NAK link control, an answer kept
// until the driver acknowledges it, and the plain transfer framing.
#include <chrono>
#include <optional>

#include "tests/sim/device_simulator.hpp"
#include "tests/sim/frame_codec.hpp"
#include "tests/sim/link_session.hpp"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// A request that stops arriving half-way is dropped after this, as a device's receive timer
// would, so a later ENQ is not taken for frame bytes.
constexpr auto kFrameTimeout = std::chrono::milliseconds(500);

class V1Session : public LinkSession {
  public:
    explicit V1Session(DeviceSimulator& sim) : sim_(sim) { sim_.onConnectionOpened(); }

    std::vector<Emit> onBytes(std::span<const std::uint8_t> bytes) override {
        std::vector<Emit> out;
        lastByte_ = Clock::now();
        for (auto b : bytes) {
            if (plain_) {
                onPlainByte(b, out);
            } else {
                onByte(b, out);
            }
        }
        return out;
    }

    void onIdle() override {
        const bool partial = state_ != State::Idle || (plain_ && !frame_.empty());
        if (partial && Clock::now() - lastByte_ > kFrameTimeout) {
            state_ = State::Idle;
            frame_.clear();
        }
    }

  private:
    enum class State { Idle, Length, Body };

    void onByte(std::uint8_t b, std::vector<Emit>& out) {
        switch (state_) {
            case State::Idle:
                if (b == codec::kEnq) {
                    onEnq(out);
                } else if (b == codec::kAck) {
                    onAck();
                } else if (b == codec::kStx) {
                    state_ = State::Length;
                }
                // Anything else between frames is line noise.
                return;
            case State::Length:
                frame_ = {b};
                state_ = State::Body;
                return;
            case State::Body:
                frame_.push_back(b);
                if (frame_.size() == static_cast<std::size_t>(frame_[0]) + 2) {
                    state_ = State::Idle;
                    onFrame(out);
                }
                return;
        }
    }

    void onPlainByte(std::uint8_t b, std::vector<Emit>& out) {
        frame_.push_back(b);
        if (frame_.size() == static_cast<std::size_t>(frame_[0]) + 1) {
            Bytes command(frame_.begin() + 1, frame_.end());
            frame_.clear();
            onPlainRequest(command, out);
        }
    }

    void onAck() {
        if (!pending_) return;
        pending_.reset();
        // The answer that switched plain transfer on went out framed; its ACK is the last
        // framed byte.
        if (plainOnAck_) {
            plainOnAck_ = false;
            plain_ = true;
        }
    }

    void onEnq(std::vector<Emit>& out) {
        const ActiveFaults f = sim_.takeFaults(Unit::V1Enq);
        if (f.silence) return;
        Bytes reply = f.garbage ? f.garbageBytes : Bytes{};
        if (f.stale) {
            // An answer the driver never collected: the last one, or one to a model query.
            const Bytes old = lastAnswer_.empty() ? codec::v1Frame(Bytes{0xFC, 0x00}) : lastAnswer_;
            pending_ = old;
        }
        if (pending_) {
            reply.push_back(codec::kAck);
            reply.insert(reply.end(), pending_->begin(), pending_->end());
        } else {
            reply.push_back(codec::kNak);
        }
        out.push_back(Emit{reply, f.slowDelay, f.split, f.splitDelay, false});
    }

    void onFrame(std::vector<Emit>& out) {
        const std::uint8_t len = frame_[0];
        const std::span<const std::uint8_t> body(frame_.data(), len + 1u);
        if (codec::lrc(body) != frame_.back()) {
            out.push_back(Emit{{codec::kNak}});
            frame_.clear();
            return;
        }
        const Bytes command(frame_.begin() + 1, frame_.begin() + 1 + len);
        frame_.clear();

        const ActiveFaults f = sim_.takeFaults(Unit::V1Request);
        if (f.silence) {
            sim_.recordOnly(Protocol::V1, command);
            return;
        }
        Bytes ack = f.garbage ? f.garbageBytes : Bytes{};
        if (f.nak) {
            sim_.recordOnly(Protocol::V1, command);
            ack.push_back(codec::kNak);
            out.push_back(Emit{ack, {}, f.split, f.splitDelay, false});
            return;
        }
        ack.push_back(codec::kAck);
        out.push_back(Emit{ack, {}, f.split, f.splitDelay, false});

        const auto executed = sim_.execute(Protocol::V1, command, f);
        if (executed.answer.empty()) return;
        Bytes frame = codec::v1Frame(executed.answer);
        pending_ = frame;
        lastAnswer_ = frame;
        if (executed.plainTransfer) plainOnAck_ = true;
        if (f.badChecksum) frame.back() ^= 0xFF;
        if (f.drop) frame.resize(frame.size() / 2);
        out.push_back(Emit{frame, f.slowDelay, f.split, f.splitDelay, f.drop});
    }

    void onPlainRequest(const Bytes& command, std::vector<Emit>& out) {
        const ActiveFaults f = sim_.takeFaults(Unit::V1Request);
        if (f.silence || command.empty()) {
            sim_.recordOnly(Protocol::V1, command);
            return;
        }
        const auto executed = sim_.execute(Protocol::V1, command, f);
        Bytes reply = f.garbage ? f.garbageBytes : Bytes{};
        const Bytes frame = codec::v1PlainFrame(executed.answer);
        reply.insert(reply.end(), frame.begin(), frame.end());
        if (f.drop) reply.resize(reply.size() - frame.size() / 2);
        out.push_back(Emit{reply, f.slowDelay, f.split, f.splitDelay, f.drop});
        // Switching off answers in plain framing, then goes back to frames.
        if (!executed.plainTransfer) plain_ = false;
    }

    DeviceSimulator& sim_;
    State state_ = State::Idle;
    Bytes frame_;  // normal: LEN, command bytes, LRC; plain: LEN, command bytes
    std::optional<Bytes> pending_;
    Bytes lastAnswer_;
    bool plain_ = false;
    bool plainOnAck_ = false;
    Clock::time_point lastByte_ = Clock::now();
};

}  // namespace

std::unique_ptr<LinkSession> makeV1Session(DeviceSimulator& sim) {
    return std::make_unique<V1Session>(sim);
}

}  // namespace sim

// The device's end of protocol V2: packets that start with 0x8F, byte stuffing, CRC-16, packet ids
// echoed in answers, synchronisation packets, and a repeated request answered again without
// running it twice.
#include "tests/sim/device_simulator.hpp"
#include "tests/sim/frame_codec.hpp"
#include "tests/sim/link_session.hpp"

namespace sim {

namespace {

using Bytes = std::vector<std::uint8_t>;

class V2Session : public LinkSession {
  public:
    explicit V2Session(DeviceSimulator& sim) : sim_(sim) { sim_.onConnectionOpened(); }

    std::vector<Emit> onBytes(std::span<const std::uint8_t> bytes) override {
        std::vector<Emit> out;
        for (auto b : bytes) onByte(b, out);
        return out;
    }

  private:
    void onByte(std::uint8_t b, std::vector<Emit>& out) {
        // A raw start byte always begins a packet, whatever came before it.
        if (b == codec::kV2Start) {
            inPacket_ = true;
            escape_ = false;
            packet_.clear();
            return;
        }
        if (!inPacket_) return;
        if (escape_) {
            escape_ = false;
            if (b == 0x81) {
                packet_.push_back(codec::kV2Start);
            } else if (b == 0x83) {
                packet_.push_back(codec::kV2Escape);
            } else {
                inPacket_ = false;  // stuffing error: the packet is lost
                return;
            }
        } else if (b == codec::kV2Escape) {
            escape_ = true;
            return;
        } else {
            packet_.push_back(b);
        }
        if (packet_.size() < 2) return;
        const std::size_t len = packet_[0] | packet_[1] << 8;
        if (packet_.size() == len + 4) {
            inPacket_ = false;
            onPacket(len, out);
        }
    }

    void onPacket(std::size_t len, std::vector<Emit>& out) {
        const std::uint16_t crc = codec::crc16(std::span(packet_.data(), len + 2));
        const std::uint16_t got = packet_[len + 2] | packet_[len + 3] << 8;
        if (crc != got) return;  // a damaged request is ignored; the driver sends it again
        if (len == 0) {
            onSync(out);
        } else if (len >= 2) {
            const std::uint16_t id = packet_[2] | packet_[3] << 8;
            onRequest(id, Bytes(packet_.begin() + 4, packet_.begin() + 2 + len), out);
        }
    }

    void onSync(std::vector<Emit>& out) {
        const ActiveFaults f = sim_.takeFaults(Unit::V2Sync);
        if (f.silence) return;
        // The answer carries the last packet id the device saw; the driver continues after it.
        send(f, codec::v2Packet(lastId_, {}, f.badChecksum), out);
    }

    void onRequest(std::uint16_t id, Bytes command, std::vector<Emit>& out) {
        const ActiveFaults f = sim_.takeFaults(Unit::V2Request);
        if (f.silence || command.empty()) {
            sim_.recordOnly(Protocol::V2, command);
            return;
        }
        if (answered_ && id == lastId_ && command == lastCommand_) {
            // The driver lost the answer and repeats the request with the same id.
            send(f, codec::v2Packet(id, lastAnswer_, f.badChecksum), out);
            return;
        }
        const auto executed = sim_.execute(Protocol::V2, command, f);
        const Bytes previousAnswer = lastAnswer_;
        const std::uint16_t previousId = lastId_;
        const bool hadAnswer = answered_;
        lastId_ = id;
        lastCommand_ = command;
        lastAnswer_ = executed.answer;
        answered_ = true;
        if (f.stale) {
            // An old answer arrives in place of this one; the real one follows the repeat.
            Bytes old = previousAnswer;
            std::uint16_t oldId = previousId;
            if (!hadAnswer || oldId == id) {
                old = Bytes(command.begin(), command.begin() + (command[0] == 0xFF ? 2 : 1));
                old.push_back(result::ok);
                oldId = static_cast<std::uint16_t>(id - 1);
            }
            send(f, codec::v2Packet(oldId, old), out);
            return;
        }
        if (executed.answer.empty()) return;
        send(f, codec::v2Packet(id, executed.answer, f.badChecksum), out);
    }

    static void send(const ActiveFaults& f, Bytes packet, std::vector<Emit>& out) {
        Bytes wire = f.garbage ? f.garbageBytes : Bytes{};
        if (f.drop) packet.resize(packet.size() / 2);
        wire.insert(wire.end(), packet.begin(), packet.end());
        out.push_back(Emit{std::move(wire), f.slowDelay, f.split, f.splitDelay, f.drop});
    }

    DeviceSimulator& sim_;
    bool inPacket_ = false;
    bool escape_ = false;
    Bytes packet_;  // unstuffed: LEN, id, command bytes, CRC
    std::uint16_t lastId_ = 0;
    Bytes lastCommand_;
    Bytes lastAnswer_;
    bool answered_ = false;
};

}  // namespace

std::unique_ptr<LinkSession> makeV2Session(DeviceSimulator& sim) {
    return std::make_unique<V2Session>(sim);
}

}  // namespace sim

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/byte_stream.hpp"
#include "protocol/printer_protocol.hpp"

namespace vestra {

// CRC-16/CCITT-FALSE update (polynomial 0x1021, no reflection, no final XOR) over n bytes.
std::uint16_t crc16Ccitt(const std::uint8_t* data, std::size_t n, std::uint16_t start = 0xFFFF);

// The framing for long commands: start byte 0x8F, then LEN, packet id, command bytes and
// CRC-16, all byte-stuffed so that a raw 0x8F only ever starts a packet. Packet ids let the
// driver match answers to requests and resend a request whose answer went missing.
class ProtocolV2 : public PrinterProtocol {
  public:
    static constexpr std::uint8_t kStart = 0x8F;
    static constexpr std::uint8_t kEscape = 0x9F;
    static constexpr std::size_t kReplyCapacity = 0x20006;
    static constexpr std::uint8_t kSyncPacket[5] = {0x8F, 0x00, 0x00, 0x0F, 0x1D};

    explicit ProtocolV2(std::unique_ptr<linkwork::IoLayer> io);
    ~ProtocolV2() override;

    std::int32_t exchange(const BaseCommand& command, ExchangeContext& context) override;

    // Receives one packet into the context's stream: 0 when a good packet arrived whose id is
    // `expectedId` (any id when empty), -1 otherwise. Every received id moves the next id on.
    std::int32_t receivePacket(std::optional<std::uint16_t> expectedId, ExchangeContext& context);
    // Sends the synchronisation packet, logged and counted like a command of code 0.
    bool sendSyncPacket();

    std::uint16_t nextPacketId() const { return nextPacketId_; }

    // Undoes stuffing in place; the new length, or -1 on a stuffing error.
    static std::int64_t unstuff(std::uint8_t* data, std::size_t n);
    // Appends `n` bytes stuffed to `out`; `positions`, when given, receives the offset in `out`
    // at which each input byte starts.
    static void stuff(const std::uint8_t* data, std::size_t n, std::vector<std::uint8_t>& out,
                      std::vector<std::size_t>* positions = nullptr);

  protected:
    bool doConnect() override;
    const AnswerFraming* answerFraming() const override;

  private:
    bool sendAll(const std::vector<std::uint8_t>& wire, const Deadline& deadline);

    // Raw bytes read past the end of a packet: reads take from here before the transport.
    std::int64_t readRaw(std::uint8_t* data, std::size_t length);

    std::uint16_t nextPacketId_ = 1;
    std::vector<std::uint8_t> carry_;
    // A request's buffers, kept between commands so a packet costs no allocation. A command
    // run while another is being serialised gets buffers of its own.
    struct RequestBuffers {
        ByteStream packet{std::size_t{0}};
        std::vector<std::uint8_t> wire;
        std::vector<std::size_t> positions;
        std::vector<SecretSpan> secrets;
    };
    RequestBuffers request_;
    bool requestInUse_ = false;
};

}  // namespace vestra

#pragma once

#include <cstdint>
#include <memory>

#include "protocol/printer_protocol.hpp"

namespace vestra {

// The default framing: STX, LEN, command bytes, LRC, with ENQ/ACK/NAK link control, or, in
// plain transfer mode (TCP and TLS only), just LEN and the command bytes.
class ProtocolV1 : public PrinterProtocol {
  public:
    static constexpr std::uint8_t ENQ = 0x05;
    static constexpr std::uint8_t STX = 0x02;
    static constexpr std::uint8_t ACK = 0x06;
    static constexpr std::uint8_t NAK = 0x15;
    static constexpr std::uint8_t FILLER = 0xFF;
    static constexpr std::size_t kReplyCapacity = 384;
    // Check-state types: ask the device's state only after a failure, or before every command.
    static constexpr std::int32_t kCheckStateAuto = 0;
    static constexpr std::int32_t kCheckStateEnforced = 1;

    explicit ProtocolV1(std::unique_ptr<linkwork::IoLayer> io);
    ~ProtocolV1() override;

    void setAckTimeout(std::int64_t ms);
    std::int64_t getAckTimeout() const { return ackTimeout_; }
    void setCheckStateType(std::int32_t type) { checkStateType_ = type; }
    std::int32_t getCheckStateType() const { return checkStateType_; }
    void setPlainTransfer(bool on);
    bool isPlainTransfer() const { return plainTransfer_; }
    void setPlainTransferAuto(bool on) { plainTransferAuto_ = on; }
    bool isPlainTransferAuto() const { return plainTransferAuto_; }
    // Whether the device is known to be ready for a command without asking it first.
    bool isReady() const { return ready_; }

    // Asks the device to drop the framing (0xFE 0x05) and drops it here on success.
    bool switchToPlainTransfer();

    std::int32_t exchange(const BaseCommand& command, ExchangeContext& context) override;

  protected:
    bool doConnect() override;
    void onConnected() override;
    void doDisconnect() override;
    const AnswerFraming* answerFraming() const override;

  private:
    bool waitReady(const Deadline& deadline);
    std::int32_t readAnswer(ExchangeContext& context);
    // The same for a deadline that has just started: its start is the transport's, and no clock
    // is read.
    bool refreshFromStart(const Deadline& deadline);
    // Write one control byte, retrying a write that moved nothing while the deadline allows.
    bool writeControl(std::uint8_t byte, const Deadline& deadline);

    std::vector<SecretSpan> secrets_;  // the request's secret bytes, kept between commands
    bool ready_ = true;
    bool plainTransfer_ = false;
    bool plainTransferAuto_ = false;
    std::int64_t ackTimeout_ = kDefaultTimeoutMs;
    std::int32_t checkStateType_ = kCheckStateAuto;
};

// Sleeps out what is left of a deadline: for answers that can no longer complete, where reading
// on would only spin.
void waitOut(const Deadline& deadline);

}  // namespace vestra

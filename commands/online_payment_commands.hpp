#pragma once

// Online payment and token commands. None carries the operator password. The texts travel in
// the device code page and are read back unconverted.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"
#include "commands/receipt_commands.hpp"

namespace vestra {

// FF 51's answer.
struct OnlinePaymentStateCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           OnlinePaymentStateCommandFields& r);

    std::uint8_t agent = 0;
    // 1 sale, 2 return, 3 cancel, 4 unconditional cancel; other values are invalid types.
    std::uint8_t transaction_type = 0;
    std::uint64_t summ = 0;  // 5 bytes on the wire
    std::uint8_t state = 0;
    // The transaction id, cp1251 bytes up to the first zero byte.
    std::string id;
};

// FF 53's answer. The token is a secret: its answer is masked in the traces.
struct KivoGenerateTokenCommandFields : BaseResponse {
    static constexpr std::size_t kTokenWidth = 10;

    // Throws Exception (-11) when the answer holds fewer than 10 bytes.
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           KivoGenerateTokenCommandFields& r);

    std::string token;
};

// FF 52's answer.
struct OnlinePaymentPropertyFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           OnlinePaymentPropertyFields& r);

    // cp1251 bytes up to the first zero byte.
    std::string value;
};

// FF 50: starts an online payment; `transaction_id` is cp1251 bytes, sent with a zero byte
// after it.
class OnlinePaymentCommand : public BaseCommand {
  public:
    using Response = BaseResponse;
    static constexpr std::uint16_t kCode = 0xFF50;

    OnlinePaymentCommand(std::uint8_t agent_id, std::uint8_t transaction_type,
                         std::uint8_t input_type, const Money5& sum, std::string transaction_id)
        : BaseCommand(kCode),
          agent_id(agent_id),
          transaction_type(transaction_type),
          input_type(input_type),
          sum(sum),
          transaction_id(std::move(transaction_id)) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;
    // The sum and the transaction id are payment data: masked in the traces.
    void appendSecretSpans(std::vector<SecretSpan>& spans) const override;

    const std::uint8_t agent_id;
    const std::uint8_t transaction_type;
    const std::uint8_t input_type;
    const Money5 sum;  // least significant byte first
    const std::string transaction_id;
};

// The answer holds the payment's sum and id: masked in the traces.
class OnlinePaymentStateCommand
    : public TemplateBaseCommand<0xFF51, OnlinePaymentStateCommandFields> {
  public:
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override {
        spans.push_back(SecretSpan::answerFieldsOf(code));
    }
};

// FF 52: one property of the last online payment, by its number.
class OnlinePaymentPropertiesCommand
    : public TemplateFieldsCommand<0xFF52, OnlinePaymentPropertyFields, 1> {
  public:
    using FieldsCommand::FieldsCommand;

    // A property of a payment is payment data: masked in the traces.
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override {
        spans.push_back(SecretSpan::answerFieldsOf(code));
    }
};

// FF 53: the device makes a new token and sends it to its remote server.
class KivoGenerateTokenCommand
    : public TemplateBaseCommand<0xFF53, KivoGenerateTokenCommandFields> {
  public:
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override {
        spans.push_back(SecretSpan::answerFieldsOf(code));
    }
};

}  // namespace vestra

/*
 * Turns the online payment request into bytes and reads back the answers of the payment and token
 * commands. Each reader lets BaseResponse take the common part first and goes on to its own
 * fields, in wire order, only when that succeeds. The request's serializer and its secret span
 * describe the same layout, so a change to one needs the same change in the other.
 */
#include "commands/online_payment_commands.hpp"

#include "protocol/exceptions.hpp"

namespace vestra {

bool OnlinePaymentStateCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                 OnlinePaymentStateCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readField(stream, r.agent);
    readField(stream, r.transaction_type);
    // Five bytes go into a 64-bit field, so the width has to be given here.
    readField(stream, r.summ, 5);
    readField(stream, r.state);
    readRestAsText(stream, r.id);
    return true;
}

bool KivoGenerateTokenCommandFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                                KivoGenerateTokenCommandFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readTextField(stream, r.token, kTokenWidth);
    return true;
}

bool OnlinePaymentPropertyFields::fillFields(ByteStream& stream, std::uint16_t expected,
                                             OnlinePaymentPropertyFields& r) {
    if (!BaseResponse::fillFields(stream, expected, r)) return false;
    readRestAsText(stream, r.value);
    return true;
}

void OnlinePaymentCommand::serialize(ByteStream& stream, const ProtocolInfo* info) const {
    // The id ends at its zero byte on the device: one inside it would cut the id short.
    if (transaction_id.find('\0') != std::string::npos) {
        throw OutOfRangeException("transaction id holds a zero byte");
    }
    BaseCommand::serialize(stream, info);
    writeFixedField(stream, agent_id, 1);
    writeFixedField(stream, transaction_type, 1);
    writeFixedField(stream, input_type, 1);
    stream.write(sum.data(), sum.size());
    stream.write(transaction_id.data(), transaction_id.size());
    writeFixedField(stream, 0, 1);
}

void OnlinePaymentCommand::appendSecretSpans(std::vector<SecretSpan>& spans) const {
    // After the code and the three type bytes: the sum, the id and its zero byte.
    spans.push_back(SecretSpan{commandCodeSize(code) + 3, sum.size() + transaction_id.size() + 1});
}

}  // namespace vestra

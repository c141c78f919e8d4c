// The facade's online payment and token methods: the commands of online_payment_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

BaseResponse NativeFiscalPrinter::onlinePayment(std::uint8_t agent_id,
                                                std::uint8_t transaction_type,
                                                std::uint8_t input_type, const Money5& sum,
                                                const std::string& transaction_id) {
    // The id is converted before the command is built, so the command's zero byte check and its
    // secret span both work on the bytes that are really sent.
    return run<OnlinePaymentCommand>(agent_id, transaction_type, input_type, sum,
                                     deviceText(transaction_id, "transaction id"));
}

OnlinePaymentStateCommandFields NativeFiscalPrinter::onlinePaymentState() {
    return run<OnlinePaymentStateCommand>();
}

OnlinePaymentPropertiesCommand::Fields NativeFiscalPrinter::onlinePaymentProperties(
    std::uint8_t prop_id) {
    // The property number is the command's only field and goes out as one byte; its range is not
    // checked here, so an unknown number still reaches the device.
    return run<OnlinePaymentPropertiesCommand>(prop_id);
}

KivoGenerateTokenCommandFields NativeFiscalPrinter::kivoGenerateToken() {
    return run<KivoGenerateTokenCommand>();
}

}  // namespace vestra

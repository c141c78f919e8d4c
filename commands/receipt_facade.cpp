// The facade's receipt methods: the commands of receipt_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

namespace {

// The five item lines share one request shape and one call path. The caller holds the lock.
template <class Command>
BaseOperatorNumberResponse runItem(PrinterProtocol& protocol, std::uint32_t password,
                                   std::uint64_t quantity, std::uint64_t price,
                                   std::uint8_t department, std::uint8_t tax1, std::uint8_t tax2,
                                   std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    const Command command(password, toMoney5(quantity, "quantity"), toMoney5(price, "price"),
                          department, tax1, tax2, tax3, tax4,
                          NativeFiscalPrinter::deviceText(text, "text"));
    return execute(protocol, command);
}

}  // namespace

BaseOperatorNumberResponse NativeFiscalPrinter::sale(std::uint64_t quantity, std::uint64_t price,
                                                     std::uint8_t department, std::uint8_t tax1,
                                                     std::uint8_t tax2, std::uint8_t tax3,
                                                     std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    return runItem<SaleCommand>(*protocol_, password_, quantity, price, department, tax1, tax2,
                                tax3, tax4, text);
}

BaseOperatorNumberResponse NativeFiscalPrinter::buy(std::uint64_t quantity, std::uint64_t price,
                                                    std::uint8_t department, std::uint8_t tax1,
                                                    std::uint8_t tax2, std::uint8_t tax3,
                                                    std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    return runItem<BuyCommand>(*protocol_, password_, quantity, price, department, tax1, tax2, tax3,
                               tax4, text);
}

BaseOperatorNumberResponse NativeFiscalPrinter::returnSale(
    std::uint64_t quantity, std::uint64_t price, std::uint8_t department, std::uint8_t tax1,
    std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    return runItem<ReturnSaleCommand>(*protocol_, password_, quantity, price, department, tax1,
                                      tax2, tax3, tax4, text);
}

BaseOperatorNumberResponse NativeFiscalPrinter::returnBuy(
    std::uint64_t quantity, std::uint64_t price, std::uint8_t department, std::uint8_t tax1,
    std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    return runItem<ReturnBuyCommand>(*protocol_, password_, quantity, price, department, tax1, tax2,
                                     tax3, tax4, text);
}

BaseOperatorNumberResponse NativeFiscalPrinter::storno(std::uint64_t quantity, std::uint64_t price,
                                                       std::uint8_t department, std::uint8_t tax1,
                                                       std::uint8_t tax2, std::uint8_t tax3,
                                                       std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    return runItem<StornoCommand>(*protocol_, password_, quantity, price, department, tax1, tax2,
                                  tax3, tax4, text);
}

MoneyChangeResponse NativeFiscalPrinter::closeCheck(std::uint64_t sum1, std::uint64_t sum2,
                                                    std::uint64_t sum3, std::uint64_t sum4,
                                                    std::int16_t discount, std::uint8_t tax1,
                                                    std::uint8_t tax2, std::uint8_t tax3,
                                                    std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    const CloseCheckCommand::Sums sums{toMoney5(sum1, "sum1"), toMoney5(sum2, "sum2"),
                                       toMoney5(sum3, "sum3"), toMoney5(sum4, "sum4")};
    return runWithPassword<CloseCheckCommand>(sums, discount, tax1, tax2, tax3, tax4,
                                              deviceText(text, "text"));
}

MoneyChangeResponse NativeFiscalPrinter::closeCheckExtended(
    const CloseCheckExtendedCommand::Sums& sums, std::int16_t discount, std::uint8_t tax1,
    std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    auto guard = protocol_->lock();
    return runWithPassword<CloseCheckExtendedCommand>(sums, discount, tax1, tax2, tax3, tax4,
                                                      deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::discount(std::uint64_t sum, std::uint8_t tax1,
                                                         std::uint8_t tax2, std::uint8_t tax3,
                                                         std::uint8_t tax4,
                                                         const std::string& text) {
    auto guard = protocol_->lock();
    return runWithPassword<DiscountCommand>(toMoney5(sum, "sum"), tax1, tax2, tax3, tax4,
                                            deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::extraCharge(std::uint64_t sum, std::uint8_t tax1,
                                                            std::uint8_t tax2, std::uint8_t tax3,
                                                            std::uint8_t tax4,
                                                            const std::string& text) {
    auto guard = protocol_->lock();
    return runWithPassword<ExtraChargeCommand>(toMoney5(sum, "sum"), tax1, tax2, tax3, tax4,
                                               deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::discountStorno(const Money5& sum, std::uint8_t tax1,
                                                               std::uint8_t tax2, std::uint8_t tax3,
                                                               std::uint8_t tax4,
                                                               const std::string& text) {
    auto guard = protocol_->lock();
    return runWithPassword<DiscountStornoCommand>(sum, tax1, tax2, tax3, tax4,
                                                  deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::extraChargeStorno(
    const Money5& sum, std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
    const std::string& text) {
    auto guard = protocol_->lock();
    return runWithPassword<ExtraChargeStornoCommand>(sum, tax1, tax2, tax3, tax4,
                                                     deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::openCheck(std::uint8_t checkType) {
    return runWithPassword<OpenCheckCommand>(checkType);
}

BaseOperatorNumberResponse NativeFiscalPrinter::cancelCheck() {
    return runWithPassword<CancelCheckCommand>();
}

SubTotalCommandFields NativeFiscalPrinter::subTotal() { return runWithPassword<SubTotalCommand>(); }

BaseOperatorDocumentNumberResponse NativeFiscalPrinter::cashIn(std::uint64_t sum) {
    auto guard = protocol_->lock();
    return runWithPassword<CashInCommand>(toMoney5(sum, "sum"));
}

BaseOperatorDocumentNumberResponse NativeFiscalPrinter::cashOut(std::uint64_t sum) {
    auto guard = protocol_->lock();
    return runWithPassword<CashOutCommand>(toMoney5(sum, "sum"));
}

}  // namespace vestra

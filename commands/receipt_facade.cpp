// The facade's receipt methods: the commands of receipt_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

// The five item operations share this path and differ only in Command, whose type fixes the code
// sent. The template is defined in this source file, so it can be instantiated implicitly only
// from here.
template <class Command>
BaseOperatorNumberResponse NativeFiscalPrinter::runItemLine(const ItemLine& line) {
    // The arguments are built before runWithPassword is entered, so a quantity or price above
    // 0xFFFFFFFFFF throws before there is a command to send. A quantity of 1500 (1.5 units)
    // becomes DC 05 00 00 00 and a price of 9990 (99.90) becomes 06 27 00 00 00.
    return runWithPassword<Command>(toMoney5(line.quantity, "quantity"),
                                    toMoney5(line.price, "price"), line.department, line.taxes,
                                    deviceText(line.text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::sale(const ItemLine& line) {
    return runItemLine<SaleCommand>(line);
}

BaseOperatorNumberResponse NativeFiscalPrinter::buy(const ItemLine& line) {
    return runItemLine<BuyCommand>(line);
}

BaseOperatorNumberResponse NativeFiscalPrinter::returnSale(const ItemLine& line) {
    return runItemLine<ReturnSaleCommand>(line);
}

BaseOperatorNumberResponse NativeFiscalPrinter::returnBuy(const ItemLine& line) {
    return runItemLine<ReturnBuyCommand>(line);
}

// A storno carries no reference to an earlier line: it repeats the whole item line, in the layout
// of a sale, under code 0x84.
BaseOperatorNumberResponse NativeFiscalPrinter::storno(const ItemLine& line) {
    return runItemLine<StornoCommand>(line);
}

// The sums are hundredths, one per payment type with cash first. The discount is in hundredths of
// a percent, so 250 takes 2.5% off the whole receipt.
MoneyChangeResponse NativeFiscalPrinter::closeCheck(std::uint64_t sum1, std::uint64_t sum2,
                                                    std::uint64_t sum3, std::uint64_t sum4,
                                                    std::int16_t discount, std::uint8_t tax1,
                                                    std::uint8_t tax2, std::uint8_t tax3,
                                                    std::uint8_t tax4, const std::string& text) {
    // Braced initialisers are evaluated left to right, so when several sums are too large the
    // exception names the first of them. A sum of 50000 (500.00) is stored as 50 C3 00 00 00.
    const CloseCheckCommand::Sums sums{toMoney5(sum1, "sum1"), toMoney5(sum2, "sum2"),
                                       toMoney5(sum3, "sum3"), toMoney5(sum4, "sum4")};
    return runWithPassword<CloseCheckCommand>(sums, discount, TaxGroups{tax1, tax2, tax3, tax4},
                                              deviceText(text, "text"));
}

// The sixteen sums arrive already in their 5-byte form, so no range check happens here; a caller
// that starts from plain numbers gets one by building each entry with toMoney5.
MoneyChangeResponse NativeFiscalPrinter::closeCheckExtended(
    const CloseCheckExtendedCommand::Sums& sums, std::int16_t discount, std::uint8_t tax1,
    std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4, const std::string& text) {
    return runWithPassword<CloseCheckExtendedCommand>(
        sums, discount, TaxGroups{tax1, tax2, tax3, tax4}, deviceText(text, "text"));
}

// The sum is an unsigned amount in hundredths, not a percentage. Unused tax groups are passed as
// 0.
BaseOperatorNumberResponse NativeFiscalPrinter::discount(std::uint64_t sum, std::uint8_t tax1,
                                                         std::uint8_t tax2, std::uint8_t tax3,
                                                         std::uint8_t tax4,
                                                         const std::string& text) {
    return runWithPassword<DiscountCommand>(toMoney5(sum, "sum"), TaxGroups{tax1, tax2, tax3, tax4},
                                            deviceText(text, "text"));
}

// Same fields as a discount. Since the sum has no sign, the command code alone (0x87 here, 0x86
// there) tells the device which way the total moves.
BaseOperatorNumberResponse NativeFiscalPrinter::extraCharge(std::uint64_t sum, std::uint8_t tax1,
                                                            std::uint8_t tax2, std::uint8_t tax3,
                                                            std::uint8_t tax4,
                                                            const std::string& text) {
    return runWithPassword<ExtraChargeCommand>(
        toMoney5(sum, "sum"), TaxGroups{tax1, tax2, tax3, tax4}, deviceText(text, "text"));
}

// Unlike discount, this takes the sum as device bytes, lowest first, and passes them on unchanged:
// 10.00 is E8 03 00 00 00.
BaseOperatorNumberResponse NativeFiscalPrinter::discountStorno(const Money5& sum, std::uint8_t tax1,
                                                               std::uint8_t tax2, std::uint8_t tax3,
                                                               std::uint8_t tax4,
                                                               const std::string& text) {
    return runWithPassword<DiscountStornoCommand>(sum, TaxGroups{tax1, tax2, tax3, tax4},
                                                  deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::extraChargeStorno(
    const Money5& sum, std::uint8_t tax1, std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
    const std::string& text) {
    return runWithPassword<ExtraChargeStornoCommand>(sum, TaxGroups{tax1, tax2, tax3, tax4},
                                                     deviceText(text, "text"));
}

BaseOperatorNumberResponse NativeFiscalPrinter::openCheck(std::uint8_t checkType) {
    return runWithPassword<OpenCheckCommand>(checkType);
}

BaseOperatorNumberResponse NativeFiscalPrinter::cancelCheck() {
    return runWithPassword<CancelCheckCommand>();
}

SubTotalCommandFields NativeFiscalPrinter::subTotal() { return runWithPassword<SubTotalCommand>(); }

// The sum is in hundredths and is range-checked as in the receipt methods; cashOut differs only in
// its command code.
BaseOperatorDocumentNumberResponse NativeFiscalPrinter::cashIn(std::uint64_t sum) {
    return runWithPassword<CashInCommand>(toMoney5(sum, "sum"));
}

BaseOperatorDocumentNumberResponse NativeFiscalPrinter::cashOut(std::uint64_t sum) {
    return runWithPassword<CashOutCommand>(toMoney5(sum, "sum"));
}

}  // namespace vestra

// The facade's fiscal-storage receipt methods: the commands of fs_receipt_commands.hpp.
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

BaseResponse NativeFiscalPrinter::operateV2(std::uint8_t operationType, const Quantity6& quantity,
                                            const Money5& price, const Money5& sum,
                                            const Money5& taxSum, std::uint8_t tax,
                                            std::uint8_t department, std::uint8_t paymentTypeSign,
                                            std::uint8_t paymentItemSign, const std::string& text) {
    // Held until the method returns, so converting the text and sending the command happen under
    // one lock. The conversion is an argument of the call below and runs before runWithPassword is
    // entered, so a lock taken only there would come too late to cover it.
    auto guard = protocol_->lock();
    return runWithPassword<OperateV2Command>(operationType, quantity, price, sum, taxSum, tax,
                                             department, paymentTypeSign, paymentItemSign,
                                             deviceText(text, "text"));
}

// Every sum has its own parameter and none has a default; kMoney5NotGiven stands for one the
// caller leaves out.
CloseFsCheckExCommand::Fields NativeFiscalPrinter::closeFsCheckEx(
    const Money5& sum1, const Money5& sum2, const Money5& sum3, const Money5& sum4,
    const Money5& sum5, const Money5& sum6, const Money5& sum7, const Money5& sum8,
    const Money5& sum9, const Money5& sum10, const Money5& sum11, const Money5& sum12,
    const Money5& sum13, const Money5& sum14, const Money5& sum15, const Money5& sum16,
    std::uint8_t roundingSum, const Money5& taxSum1, const Money5& taxSum2, const Money5& taxSum3,
    const Money5& taxSum4, const Money5& taxSum5, const Money5& taxSum6, std::uint8_t taxSystem,
    const std::string& text) {
    auto guard = protocol_->lock();
    // Position is the payment type: sum1 lands at index 0 and is type 1, sum16 at index 15 is type
    // 16. Swapping two entries would book money under another type without any error here.
    const CloseFsCheckExCommand::Sums sums{sum1, sum2,  sum3,  sum4,  sum5,  sum6,  sum7,  sum8,
                                           sum9, sum10, sum11, sum12, sum13, sum14, sum15, sum16};
    const CloseFsCheckExCommand::TaxSums taxSums{taxSum1, taxSum2, taxSum3,
                                                 taxSum4, taxSum5, taxSum6};
    return runWithPassword<CloseFsCheckExCommand>(sums, roundingSum, taxSums, taxSystem,
                                                  deviceText(text, "text"));
}

// Takes no lock of its own and calls no deviceText, since there is no separate text argument. Text
// inside a structure goes out in whatever encoding the caller gave it.
BaseResponse NativeFiscalPrinter::fsDocTLVWrite(const std::vector<std::uint8_t>& tlvData) {
    return runWithPassword<FsDocTLVWriteCommand>(tlvData);
}

// The bytes belong to the last item operation, so the call comes after the operateV2 it adds to
// and before the next one.
BaseResponse NativeFiscalPrinter::fsOperationTLVWrite(const std::vector<std::uint8_t>& tlvData) {
    return runWithPassword<FsOperationTLVWriteCommand>(tlvData);
}

}  // namespace vestra

// Receipt-wide discounts and charges, the subtotal, cash in and out, and cancelling a receipt.
#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "classic/receipt_inputs.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

using Impl = classic_interface::Impl;
using AdjustmentCall = BaseOperatorNumberResponse (*)(NativeFiscalPrinter&, std::uint64_t,
                                                      const TaxBytes&, const std::string&);
using CashCall = BaseOperatorDocumentNumberResponse (NativeFiscalPrinter::*)(std::uint64_t);

// The operator password table and its password field.
constexpr std::uint8_t kOperatorTable = 2;
constexpr std::uint8_t kPasswordField = 1;
// Rows are numbered from 1, so SysAdminCancelCheck makes at most 30 attempts, with rows 1 and 30
// both included.
constexpr std::uint16_t kOperatorRows = 30;

// The four adapters share the AdjustmentCall signature, so adjustReceipt can read and check the
// inputs once for all of them. Each one spreads the tax bytes into separate arguments and picks
// the device command.
BaseOperatorNumberResponse discount(NativeFiscalPrinter& n, std::uint64_t sum, const TaxBytes& t,
                                    const std::string& text) {
    return n.discount(sum, t.tax1, t.tax2, t.tax3, t.tax4, text);
}

BaseOperatorNumberResponse charge(NativeFiscalPrinter& n, std::uint64_t sum, const TaxBytes& t,
                                  const std::string& text) {
    return n.extraCharge(sum, t.tax1, t.tax2, t.tax3, t.tax4, text);
}

// The storno commands take the sum as a five-byte money value, so it is converted here first. The
// name passed along is that of the property adjustReceipt took the sum from.
BaseOperatorNumberResponse stornoDiscount(NativeFiscalPrinter& n, std::uint64_t sum,
                                          const TaxBytes& t, const std::string& text) {
    return n.discountStorno(toMoney5(sum, "Summ1"), t.tax1, t.tax2, t.tax3, t.tax4, text);
}

BaseOperatorNumberResponse stornoCharge(NativeFiscalPrinter& n, std::uint64_t sum,
                                        const TaxBytes& t, const std::string& text) {
    return n.extraChargeStorno(toMoney5(sum, "Summ1"), t.tax1, t.tax2, t.tax3, t.tax4, text);
}

// Every input is read before the command goes out. If one of the readers throws, nothing has been
// sent and the receipt on the device is unchanged.
void adjustReceipt(Impl& impl, AdjustmentCall call) {
    NativeFiscalPrinter& native = impl.device->getNative();
    const TaxBytes taxes = readTaxes(impl);
    const std::uint64_t sum = moneyAmount(impl.Summ1);
    const std::string text = receiptText(impl);
    impl.checkOperatorResult(call(native, sum, taxes, text));
}

// Shared by CashIncome and CashOutcome, which differ only in the member function passed in. Apart
// from the sum in Summ1, no receipt input such as taxes or text is read.
void moveCash(Impl& impl, CashCall call) {
    NativeFiscalPrinter& native = impl.device->getNative();
    const std::uint64_t sum = moneyAmount(impl.Summ1);
    const auto response = (native.*call)(sum);
    impl.checkOperatorResult(response);
    // Stored after the check, so when the check throws, OpenDocumentNumber keeps the number of the
    // earlier document.
    impl.OpenDocumentNumber.set(response.documentNumber);
}

}  // namespace

void classic_interface::Impl::Discount() { adjustReceipt(*this, discount); }

void classic_interface::Impl::Charge() { adjustReceipt(*this, charge); }

void classic_interface::Impl::StornoDiscount() { adjustReceipt(*this, stornoDiscount); }

void classic_interface::Impl::StornoCharge() { adjustReceipt(*this, stornoCharge); }

// The answer goes into Summ1, which is also the input of Discount, Charge, their stornos and the
// cash methods. A caller that asks for the subtotal and then gives a discount must set Summ1 again
// in between, or the whole subtotal is sent as the discount.
void classic_interface::Impl::CheckSubTotal() {
    const auto response = device->getNative().subTotal();
    checkOperatorResult(response);
    Summ1.set(static_cast<std::int64_t>(response.subTotal));
}

void classic_interface::Impl::CashIncome() { moveCash(*this, &NativeFiscalPrinter::cashIn); }

void classic_interface::Impl::CashOutcome() { moveCash(*this, &NativeFiscalPrinter::cashOut); }

void classic_interface::Impl::CancelCheck() {
    checkOperatorResult(device->getNative().cancelCheck());
    // Cleared only once the cancel has passed its check. While the receipt is still open on the
    // device, the flag has to keep describing it.
    markedItemTagSent = false;
}

// Only the operator who opened a receipt may cancel it, so each operator's password is tried
// in turn. The passwords read are secrets: the table read masks its answer in the traces, and
// none is kept past its own attempt.
void classic_interface::Impl::SysAdminCancelCheck() {
    for (std::uint16_t row = 1; row <= kOperatorRows; ++row) {
        std::uint64_t password = 0;
        try {
            password =
                device->readTableInt(kOperatorTable, row, kPasswordField, DeviceContext::kSysAdmin);
        } catch (const BadCommandResultException& error) {
            // An invalid password error on the read skips just this row. Any other error ends the
            // whole search and reaches the caller unchanged.
            if (error.code() != result::kInvalidPassword) throw;
            continue;
        }
        NativeFiscalPrinter& native = device->getNative();
        std::int32_t result = 0;
        {
            // The inner block limits the operator's password to the one cancel command. It ends
            // before the result is looked at, so the next table read does not run under this
            // password.
            const ScopedPasswordLock operatorPassword(native, static_cast<std::uint32_t>(password));
            // The error code is taken raw instead of going through checkOperatorResult, because a
            // refusal here is expected and must lead on to the next operator.
            result = native.cancelCheck().error;
        }
        // The first success ends the search. If operator 3 opened the receipt, rows 1 and 2 give
        // an error, row 3 gives 0, and rows 4 to 30 are not read.
        if (result == 0) {
            markedItemTagSent = false;
            return;
        }
    }
    // Reached when no row succeeded. The separate refusals are not kept, so the caller gets one
    // general code.
    throw BadCommandResultException(result::kUnknownError);
}

}  // namespace vestra

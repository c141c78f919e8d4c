// Receipts by the older commands: items, receipt-wide discounts and charges, the subtotal, cash
// in and out, cancelling a receipt, and closing it.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "classic/receipt_inputs.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "commands/scoped_password_lock.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/value_ranges.hpp"

namespace vestra {

// Receipt items by the older commands (sale, buy, their returns, storno) and opening a receipt.

namespace {

using Impl = classic_interface::Impl;
using ItemCall = BaseOperatorNumberResponse (NativeFiscalPrinter::*)(const ItemLine&);

// The quantity field holds thousandths in five bytes; the largest quantity the device books.
constexpr double kMaxQuantity = 9999999.999;
constexpr double kThousandths = 1000.0;

enum class OpensDay : bool { no, yes };

void registerItem(Impl& impl, ItemCall call, OpensDay opensDay) {
    if (opensDay == OpensDay::yes) impl.autoOpenSession();
    NativeFiscalPrinter& native = impl.device->getNative();
    const TaxGroups taxes = readTaxes(impl);
    const std::uint8_t department = asUint8(impl.Department);
    const std::uint64_t price = moneyAmount(impl.Price);
    const double quantity =
        checkRange(impl.Quantity.get(), 0.0, kMaxQuantity, impl.Quantity.name());
    const std::string text = receiptText(impl);
    const auto thousandths = static_cast<std::uint64_t>(std::llround(quantity * kThousandths));
    impl.checkOperatorResult((native.*call)({thousandths, price, department, taxes, text}));
}

}  // namespace

void classic_interface::Impl::Sale() {
    registerItem(*this, &NativeFiscalPrinter::sale, OpensDay::yes);
}

void classic_interface::Impl::Buy() {
    registerItem(*this, &NativeFiscalPrinter::buy, OpensDay::yes);
}

void classic_interface::Impl::ReturnSale() {
    registerItem(*this, &NativeFiscalPrinter::returnSale, OpensDay::yes);
}

void classic_interface::Impl::ReturnBuy() {
    registerItem(*this, &NativeFiscalPrinter::returnBuy, OpensDay::no);
}

void classic_interface::Impl::Storno() {
    registerItem(*this, &NativeFiscalPrinter::storno, OpensDay::no);
}

void classic_interface::Impl::OpenCheck() {
    autoOpenSession();
    NativeFiscalPrinter& native = device->getNative();
    const auto response = native.openCheck(asUint8(CheckType));
    // Devices without the command open the receipt with its first item.
    if (response.error == result::kCommandNotSupported) return;
    checkOperatorResult(response);
}

// Receipt-wide discounts and charges, the subtotal, cash in and out, and cancelling a receipt.

namespace {

using Impl = classic_interface::Impl;
using AdjustmentCall = BaseOperatorNumberResponse (*)(NativeFiscalPrinter&, std::uint64_t,
                                                      const TaxGroups&, const std::string&);
using CashCall = BaseOperatorDocumentNumberResponse (NativeFiscalPrinter::*)(std::uint64_t);

// The operator password table and its password field.
constexpr std::uint8_t kOperatorTable = 2;
constexpr std::uint8_t kPasswordField = 1;
constexpr std::uint16_t kOperatorRows = 30;

BaseOperatorNumberResponse discount(NativeFiscalPrinter& n, std::uint64_t sum, const TaxGroups& t,
                                    const std::string& text) {
    return n.discount(sum, t[0], t[1], t[2], t[3], text);
}

BaseOperatorNumberResponse charge(NativeFiscalPrinter& n, std::uint64_t sum, const TaxGroups& t,
                                  const std::string& text) {
    return n.extraCharge(sum, t[0], t[1], t[2], t[3], text);
}

BaseOperatorNumberResponse stornoDiscount(NativeFiscalPrinter& n, std::uint64_t sum,
                                          const TaxGroups& t, const std::string& text) {
    return n.discountStorno(toMoney5(sum, "Summ1"), t[0], t[1], t[2], t[3], text);
}

BaseOperatorNumberResponse stornoCharge(NativeFiscalPrinter& n, std::uint64_t sum,
                                        const TaxGroups& t, const std::string& text) {
    return n.extraChargeStorno(toMoney5(sum, "Summ1"), t[0], t[1], t[2], t[3], text);
}

void adjustReceipt(Impl& impl, AdjustmentCall call) {
    NativeFiscalPrinter& native = impl.device->getNative();
    const TaxGroups taxes = readTaxes(impl);
    const std::uint64_t sum = moneyAmount(impl.Summ1);
    const std::string text = receiptText(impl);
    impl.checkOperatorResult(call(native, sum, taxes, text));
}

void moveCash(Impl& impl, CashCall call) {
    NativeFiscalPrinter& native = impl.device->getNative();
    const std::uint64_t sum = moneyAmount(impl.Summ1);
    const auto response = (native.*call)(sum);
    impl.checkOperatorResult(response);
    impl.OpenDocumentNumber.set(response.documentNumber);
}

}  // namespace

void classic_interface::Impl::Discount() { adjustReceipt(*this, discount); }

void classic_interface::Impl::Charge() { adjustReceipt(*this, charge); }

void classic_interface::Impl::StornoDiscount() { adjustReceipt(*this, stornoDiscount); }

void classic_interface::Impl::StornoCharge() { adjustReceipt(*this, stornoCharge); }

void classic_interface::Impl::CheckSubTotal() {
    const auto response = device->getNative().subTotal();
    checkOperatorResult(response);
    Summ1.set(static_cast<std::int64_t>(response.subTotal));
}

void classic_interface::Impl::CashIncome() { moveCash(*this, &NativeFiscalPrinter::cashIn); }

void classic_interface::Impl::CashOutcome() { moveCash(*this, &NativeFiscalPrinter::cashOut); }

void classic_interface::Impl::CancelCheck() {
    checkOperatorResult(device->getNative().cancelCheck());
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
            if (error.code() != result::kInvalidPassword) throw;
            continue;
        }
        NativeFiscalPrinter& native = device->getNative();
        std::int32_t result = 0;
        {
            const ScopedPasswordLock operatorPassword(native, static_cast<std::uint32_t>(password));
            result = native.cancelCheck().error;
        }
        if (result == 0) {
            markedItemTagSent = false;
            return;
        }
    }
    throw BadCommandResultException(result::kUnknownError);
}

// Closing a receipt by the older commands: four payment sums (85) or sixteen (8E).

namespace {

using Impl = classic_interface::Impl;

// The discount on the whole receipt travels in hundredths of a percent, two signed bytes.
constexpr double kHundredths = 100.0;
constexpr double kMaxDiscount = 9999.0;
constexpr const char* kDiscountName = "discountOnCheck";

// DiscountOnCheck in hundredths, still a double: NaN and infinities stay out of range, so the
// check before the integer conversion refuses them.
double scaledDiscount(const Impl& impl) {
    return std::round(impl.DiscountOnCheck.get() * kHundredths);
}

std::int16_t checkedDiscount(double hundredths) {
    return static_cast<std::int16_t>(
        checkRange(hundredths, -kMaxDiscount, kMaxDiscount, kDiscountName));
}

void receiptClosed(Impl& impl, const MoneyChangeResponse& response) {
    impl.checkOperatorResult(response);
    impl.Change.set(static_cast<std::int64_t>(response.change));
    impl.markedItemTagSent = false;
}

}  // namespace

void classic_interface::Impl::CloseCheck() {
    const double discount = scaledDiscount(*this);
    NativeFiscalPrinter& native = device->getNative();
    const TaxGroups taxes = readTaxes(*this);
    const std::int16_t hundredths = checkedDiscount(discount);
    const std::uint64_t sum4 = moneyAmount(Summ4);
    const std::uint64_t sum3 = moneyAmount(Summ3);
    const std::uint64_t sum2 = moneyAmount(Summ2);
    const std::uint64_t sum1 = moneyAmount(Summ1);
    const std::string text = receiptText(*this);
    receiptClosed(*this, native.closeCheck(sum1, sum2, sum3, sum4, hundredths, taxes[0], taxes[1],
                                           taxes[2], taxes[3], text));
}

void classic_interface::Impl::CloseCheckEx() {
    const std::array<const PropertyCell<std::int64_t>*, 16> cells{
        &Summ1, &Summ2,  &Summ3,  &Summ4,  &Summ5,  &Summ6,  &Summ7,  &Summ8,
        &Summ9, &Summ10, &Summ11, &Summ12, &Summ13, &Summ14, &Summ15, &Summ16};
    CloseCheckExtendedCommand::Sums sums{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        sums[i] = toMoney5(moneyAmount(*cells[i]), cells[i]->name().data());
    }
    const double discount = scaledDiscount(*this);
    NativeFiscalPrinter& native = device->getNative();
    const TaxGroups taxes = readTaxes(*this);
    const std::int16_t hundredths = checkedDiscount(discount);
    const std::string text = receiptText(*this);
    receiptClosed(*this, native.closeCheckExtended(sums, hundredths, taxes[0], taxes[1], taxes[2],
                                                   taxes[3], text));
}

}  // namespace vestra

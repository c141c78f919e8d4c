// Closing a receipt by the older commands: four payment sums (85) or sixteen (8E).
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "classic/receipt_inputs.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "protocol/value_ranges.hpp"

namespace vestra {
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
    const TaxBytes taxes = readTaxes(*this);
    const std::int16_t hundredths = checkedDiscount(discount);
    const std::uint64_t sum4 = moneyAmount(Summ4);
    const std::uint64_t sum3 = moneyAmount(Summ3);
    const std::uint64_t sum2 = moneyAmount(Summ2);
    const std::uint64_t sum1 = moneyAmount(Summ1);
    const std::string text = receiptText(*this);
    receiptClosed(*this, native.closeCheck(sum1, sum2, sum3, sum4, hundredths, taxes.tax1,
                                           taxes.tax2, taxes.tax3, taxes.tax4, text));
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
    const TaxBytes taxes = readTaxes(*this);
    const std::int16_t hundredths = checkedDiscount(discount);
    const std::string text = receiptText(*this);
    receiptClosed(*this, native.closeCheckExtended(sums, hundredths, taxes.tax1, taxes.tax2,
                                                   taxes.tax3, taxes.tax4, text));
}

}  // namespace vestra

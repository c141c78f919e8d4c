/*
 * Turns interface properties into checked values for receipt commands; a refusal leaves as an
 * exception, so no partial result comes back.
 */
#include "classic/receipt_inputs.hpp"

#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

TaxGroups readTaxes(const classic_interface::Impl& impl) {
    TaxGroups taxes{};
    // Separate statements set the order of the checks; a braced list would check Tax1 first.
    taxes[3] = asUint8(impl.Tax4);
    taxes[2] = asUint8(impl.Tax3);
    taxes[1] = asUint8(impl.Tax2);
    taxes[0] = asUint8(impl.Tax1);
    return taxes;
}

std::string receiptText(const classic_interface::Impl& impl) {
    std::string text = impl.StringForPrinting.get();
    NativeFiscalPrinter::deviceText(text, impl.StringForPrinting.name());
    return text;
}

std::uint64_t moneyAmount(const PropertyCell<std::int64_t>& cell) {
    return static_cast<std::uint64_t>(checkPropertyAmount40(cell.get(), cell.name()));
}

}  // namespace vestra

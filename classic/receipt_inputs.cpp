#include "classic/receipt_inputs.hpp"

#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"

namespace vestra {

TaxBytes readTaxes(const classic_interface::Impl& impl) {
    TaxBytes taxes;
    taxes.tax4 = asUint8(impl.Tax4);
    taxes.tax3 = asUint8(impl.Tax3);
    taxes.tax2 = asUint8(impl.Tax2);
    taxes.tax1 = asUint8(impl.Tax1);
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

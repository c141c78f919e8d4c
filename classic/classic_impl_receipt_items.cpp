// Receipt items by the older commands (sale, buy, their returns, storno) and opening a receipt.
#include <cmath>
#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "classic/receipt_inputs.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"

namespace vestra {
namespace {

using Impl = classic_interface::Impl;
using ItemCall = BaseOperatorNumberResponse (NativeFiscalPrinter::*)(const ItemLine&);

// The quantity field holds thousandths in five bytes; the largest quantity the device books.
constexpr double kMaxQuantity = 9999999.999;
// Turns a quantity into the integer the command carries: 1.5 becomes 1500, and the largest allowed
// quantity becomes 9999999999, which fits in five bytes.
constexpr double kThousandths = 1000.0;

// Says whether an item may open the session by itself. A named type keeps the calls below readable
// where a bare true or false would not be.
enum class OpensDay : bool { no, yes };

void registerItem(Impl& impl, ItemCall call, OpensDay opensDay) {
    // The session is opened before the properties are checked. An item refused for its Quantity
    // can therefore still leave a newly opened session behind.
    if (opensDay == OpensDay::yes) impl.autoOpenSession();
    NativeFiscalPrinter& native = impl.device->getNative();
    const TaxBytes taxes = readTaxes(impl);
    const std::uint8_t department = asUint8(impl.Department);
    const std::uint64_t price = moneyAmount(impl.Price);
    const double quantity =
        checkRange(impl.Quantity.get(), 0.0, kMaxQuantity, impl.Quantity.name());
    const std::string text = receiptText(impl);
    // Rounding matters because the product is often just below the whole number: 1.005 * 1000
    // gives 1004.9999999999999, which a plain cast would cut to 1004. The range check above must
    // come first, as it keeps the value within what the conversion can hold.
    const auto thousandths = static_cast<std::uint64_t>(std::llround(quantity * kThousandths));
    impl.checkOperatorResult((native.*call)(
        {thousandths, price, department, {taxes.tax1, taxes.tax2, taxes.tax3, taxes.tax4}, text}));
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

// Sent without autoOpenSession, as Storno is, so the session stays in whatever state the device
// has it.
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
    // The unsupported case has to be sorted out before this check, which would otherwise report it
    // as a failure of opening.
    checkOperatorResult(response);
}

}  // namespace vestra

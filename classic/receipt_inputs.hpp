#pragma once

// The inputs that the receipt bodies (items, discounts and charges, closing) read alike.

#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"
#include "commands/receipt_commands.hpp"

namespace vestra {

// Tax1 to Tax4 as the line's tax group bytes, checked from Tax4 down: when several are out of
// range, callers are told of the highest one.
TaxGroups readTaxes(const classic_interface::Impl& impl);

// StringForPrinting as it stands; refused (-9, naming it) when it holds a character the device
// code page lacks, so the device never prints a blank line in its place.
std::string receiptText(const classic_interface::Impl& impl);

// A five-byte money property, refused (-9, naming it) when negative or wider than 40 bits.
std::uint64_t moneyAmount(const PropertyCell<std::int64_t>& cell);

}  // namespace vestra

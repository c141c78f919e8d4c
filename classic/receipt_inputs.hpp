#pragma once

// The inputs that the receipt bodies (items, discounts and charges, closing) read alike.

#include <cstdint>
#include <string>

#include "classic/classic_interface_impl.hpp"

namespace vestra {

struct TaxBytes {
    std::uint8_t tax1 = 0;
    std::uint8_t tax2 = 0;
    std::uint8_t tax3 = 0;
    std::uint8_t tax4 = 0;
};

// Tax1 to Tax4 as bytes, checked from Tax4 down: when several are out of range, callers are
// told of the highest one.
TaxBytes readTaxes(const classic_interface::Impl& impl);

// StringForPrinting as it stands; refused (-9, naming it) when it holds a character the device
// code page lacks, so the device never prints a blank line in its place.
std::string receiptText(const classic_interface::Impl& impl);

// A five-byte money property, refused (-9, naming it) when negative or wider than 40 bits.
std::uint64_t moneyAmount(const PropertyCell<std::int64_t>& cell);

}  // namespace vestra

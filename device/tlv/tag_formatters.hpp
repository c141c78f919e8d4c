#pragma once

// Readable texts of tag values and the padding of fixed-width text values.

#include <array>
#include <cstdint>
#include <string>

namespace vestra::tlv {

class AbstractTLV;

// Names of the calculation signs 1 to 4 (tag 1054) and of the tax systems by bit (1055, 1062).
extern const std::array<const char*, 4> kOperationNames;
extern const std::array<const char*, 6> kTaxSystemNames;

std::string formatBuyerContact(const AbstractTLV& tlv);
std::string formatCalculationSign(const AbstractTLV& tlv);
std::string formatTaxSystem(const AbstractTLV& tlv);
std::string formatTaxSystems(const AbstractTLV& tlv);
std::string formatChangeReasons(const AbstractTLV& tlv);
// OutOfRangeException (-9) for a value shorter than 6 bytes.
std::string formatFiscalSign(const AbstractTLV& tlv);
std::string formatMoney(const AbstractTLV& tlv);
std::string formatFfdVersion(const AbstractTLV& tlv);

// Pad a text with blanks to its field width; a longer text stays as it is (logged).
void fillupINNto12(std::string& text);
void fillupSNto20(std::string& text);
void fillupCountryCodeto3(std::string& text);
void fillupINNto3(std::string& text);

// The value of a number TLV (any width), else its value bytes read little-endian (at most 8).
std::uint64_t numericValue(const AbstractTLV& tlv);

}  // namespace vestra::tlv

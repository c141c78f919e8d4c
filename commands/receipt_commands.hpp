#pragma once

// Receipts in their classic form: open, item lines, discounts and charges, subtotal, close,
// cancel, and cash put into or taken out of the drawer.
//
// Money fields are 5 bytes of hundredths and quantities 5 bytes of thousandths, both
// little-endian; the commands hold them as bytes, so toMoney5 is where a number that does not
// fit is refused. Texts are cp1251 bytes, cut to their field: point-of-sale software sends
// long item names expecting the device's width.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

using Money5 = std::array<std::uint8_t, 5>;

// `value` as 5 little-endian bytes. Throws OutOfRangeException (-9) naming `argument` for a
// value above 0xFFFFFFFFFF: its high bits would vanish and the device would book another sum.
Money5 toMoney5(std::uint64_t value, const char* argument);

// 0x89: the running total of the open receipt. Same shape as MoneyChangeResponse.
struct SubTotalCommandFields : BaseOperatorNumberResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           SubTotalCommandFields& response);

    // Hundredths.
    std::uint64_t subTotal = 0;
};

// The text of a receipt line: at least `kReceiptTextMin` bytes (zero-padded), at most
// `kReceiptTextMax`, or on devices with capability bit 23 the room left in the frame.
inline constexpr std::size_t kReceiptTextMin = 40;
inline constexpr std::size_t kReceiptTextMax = 100;

// The four tax group bytes every receipt line carries, 0 for none.
using TaxGroups = std::array<std::uint8_t, 4>;

// One item line as callers give it: the quantity in thousandths and the price in hundredths
// (each at most 0xFFFFFFFFFF), the department, the tax groups and the item's name, UTF-8.
struct ItemLine {
    std::uint64_t quantity = 0;
    std::uint64_t price = 0;
    std::uint8_t department = 0;
    TaxGroups taxes{};
    std::string text;
};

// What every receipt line request ends with: its tax groups and its text (cp1251), whose field
// is written by serialize up to a limit each command chooses.
template <std::uint16_t Code, class R>
class ReceiptLineCommand : public TemplatePasswordCommand<Code, R> {
  public:
    const TaxGroups taxes;
    const std::string text;

  protected:
    ReceiptLineCommand(std::uint32_t password, const TaxGroups& taxes, std::string text)
        : TemplatePasswordCommand<Code, R>(password), taxes(taxes), text(std::move(text)) {}
};

// 0x80 to 0x84: one item line (sale, buy, return of sale, return of buy, storno).
template <std::uint16_t Code>
class ItemOperationCommand : public ReceiptLineCommand<Code, BaseOperatorNumberResponse> {
  public:
    ItemOperationCommand(std::uint32_t password, const Money5& quantity, const Money5& price,
                         std::uint8_t department, const TaxGroups& taxes, std::string text)
        : ReceiptLineCommand<Code, BaseOperatorNumberResponse>(password, taxes, std::move(text)),
          quantity(quantity),
          price(price),
          department(department) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    // Thousandths of the unit.
    const Money5 quantity;
    const Money5 price;
    const std::uint8_t department;
};

using SaleCommand = ItemOperationCommand<0x80>;
using BuyCommand = ItemOperationCommand<0x81>;
using ReturnSaleCommand = ItemOperationCommand<0x82>;
using ReturnBuyCommand = ItemOperationCommand<0x83>;
using StornoCommand = ItemOperationCommand<0x84>;

// 0x86, 0x87, 0x8A, 0x8B: a discount or extra charge on the receipt, or its storno. The text
// field never grows past 100 bytes, whatever the device allows.
template <std::uint16_t Code>
class DiscountOperationCommand : public ReceiptLineCommand<Code, BaseOperatorNumberResponse> {
  public:
    DiscountOperationCommand(std::uint32_t password, const Money5& sum, const TaxGroups& taxes,
                             std::string text)
        : ReceiptLineCommand<Code, BaseOperatorNumberResponse>(password, taxes, std::move(text)),
          sum(sum) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const Money5 sum;
};

using DiscountCommand = DiscountOperationCommand<0x86>;
using ExtraChargeCommand = DiscountOperationCommand<0x87>;
using DiscountStornoCommand = DiscountOperationCommand<0x8A>;
using ExtraChargeStornoCommand = DiscountOperationCommand<0x8B>;

// 0x85 (four payment sums, text up to the free frame) and 0x8E (sixteen, text up to 100).
template <std::uint16_t Code, std::size_t SumCount>
class CloseReceiptCommand : public ReceiptLineCommand<Code, MoneyChangeResponse> {
  public:
    using Sums = std::array<Money5, SumCount>;

    CloseReceiptCommand(std::uint32_t password, const Sums& sums, std::int16_t discount,
                        const TaxGroups& taxes, std::string text)
        : ReceiptLineCommand<Code, MoneyChangeResponse>(password, taxes, std::move(text)),
          sums(sums),
          discount(discount) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    // One per payment type, type 1 (cash) first.
    const Sums sums;
    // Hundredths of a percent on the whole receipt.
    const std::int16_t discount;
};

using CloseCheckCommand = CloseReceiptCommand<0x85, 4>;
using CloseCheckExtendedCommand = CloseReceiptCommand<0x8E, 16>;

using CancelCheckCommand = TemplatePasswordCommand<0x88, BaseOperatorNumberResponse>;
using SubTotalCommand = TemplatePasswordCommand<0x89, SubTotalCommandFields>;

// 0x8D.
class OpenCheckCommand : public TemplatePasswordCommand<0x8D, BaseOperatorNumberResponse> {
  public:
    OpenCheckCommand(std::uint32_t password, std::uint8_t checkType)
        : TemplatePasswordCommand(password), checkType(checkType) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    // The device's receipt type, sent unchanged.
    const std::uint8_t checkType;
};

// 0x50 and 0x51.
template <std::uint16_t Code>
class CashMoveCommand : public TemplatePasswordCommand<Code, BaseOperatorDocumentNumberResponse> {
  public:
    CashMoveCommand(std::uint32_t password, const Money5& sum)
        : TemplatePasswordCommand<Code, BaseOperatorDocumentNumberResponse>(password), sum(sum) {}

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const Money5 sum;
};

using CashInCommand = CashMoveCommand<0x50>;
using CashOutCommand = CashMoveCommand<0x51>;

extern template class ItemOperationCommand<0x80>;
extern template class ItemOperationCommand<0x81>;
extern template class ItemOperationCommand<0x82>;
extern template class ItemOperationCommand<0x83>;
extern template class ItemOperationCommand<0x84>;
extern template class DiscountOperationCommand<0x86>;
extern template class DiscountOperationCommand<0x87>;
extern template class DiscountOperationCommand<0x8A>;
extern template class DiscountOperationCommand<0x8B>;
extern template class CloseReceiptCommand<0x85, 4>;
extern template class CloseReceiptCommand<0x8E, 16>;
extern template class CashMoveCommand<0x50>;
extern template class CashMoveCommand<0x51>;

}  // namespace vestra

// Receipts in the fiscal storage's form: the item operation with its quantity tags, the
// extended close, and correction receipts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/tag_numbers.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

// Turns the receipt properties into the device's byte forms, sends them through
// NativeFiscalPrinter and writes the answer back into properties once checkResult has accepted it.
// The item operation is the longest path: its quantity tags go out before or after the item
// depending on a device flag, and it borrows Tax1 and the Tag* properties on the way.
// markedItemTagSent is shared with the tag sends: they set it, a registered item or a closed
// receipt clears it. The item and correction operations may open the day first through
// autoOpenSession; the extended close does not.
constexpr std::int32_t kMaxTaxNumber = 6;
// Added to the receipt type in the open command, so CheckType 1 goes out as 0x81.
constexpr std::uint8_t kCorrectionReceipt = 0x80;

// What a client's point-of-sale program shows in front of a marked item's name.
constexpr std::string_view kMarkedPrefix = "[\xD0\x9C] ";

// These must match the cases of the switch in makeTagFromProperties, which reads them back from
// TagType: 0 builds a one-byte integer, 3 a VlnTlv.
constexpr std::int32_t kTagTypeByte = 0;
constexpr std::int32_t kTagTypeVln = 3;

struct ItemTag {
    std::int32_t number;
    std::int32_t type;
    std::uint64_t value;
};

// The measure and fractional-quantity tags of an item, checked before anything is sent: the
// measure goes out as one byte.
std::vector<ItemTag> itemQuantityTags(std::int32_t measureUnit, bool divisional,
                                      std::uint64_t numerator, std::uint64_t denominator) {
    std::vector<ItemTag> tags;
    // Zero means that no measure was given and adds no tag.
    if (measureUnit != 0) {
        // The error names TagValueInt because the measure travels through that property; 256 is
        // refused here rather than halfway through the sends.
        if (measureUnit < 0 || measureUnit > 0xFF) throwOutOfRange("TagValueInt");
        tags.push_back(
            {tlv::tag::kMeasureUnit, kTagTypeByte, static_cast<std::uint64_t>(measureUnit)});
    }
    if (divisional) {
        tags.push_back({tlv::tag::kNumerator, kTagTypeVln, numerator});
        tags.push_back({tlv::tag::kDenominator, kTagTypeVln, denominator});
    }
    return tags;
}

// A name that already carries the prefix is returned as it is, so the prefix is not doubled.
std::string markedItemName(const std::string& name) {
    if (name.starts_with(kMarkedPrefix)) return name;
    return std::string(kMarkedPrefix) + name;
}

// Puts the caller's Tax1 back however FNOperation ends; it carries the tax mask meanwhile.
class Tax1Restore {
  public:
    // Takes the value at construction, so the guard has to exist before Tax1 is overwritten with
    // the mask.
    explicit Tax1Restore(PropertyCell<std::int32_t>& cell) : cell_(cell), value_(cell.current()) {}
    Tax1Restore(const Tax1Restore&) = delete;
    Tax1Restore& operator=(const Tax1Restore&) = delete;
    // May run while another exception unwinds FNOperation; one escaping from here would end the
    // program.
    ~Tax1Restore() {
        try {
            cell_.set(value_);
        } catch (...) {
            // A notification callback failed; the value is stored all the same.
        }
    }

  private:
    PropertyCell<std::int32_t>& cell_;
    std::int32_t value_;
};

// The name is copied so that c_str() stays valid until toMoney5 returns. The range check sees the
// signed value, before the cast could turn a negative amount into a huge one.
Money5 amount40(const PropertyCell<std::int64_t>& cell) {
    const auto name = std::string(cell.name());
    return toMoney5(static_cast<std::uint64_t>(checkPropertyAmount40(cell.get(), name)),
                    name.c_str());
}

// With the flag off the cell is not even read, so a bad amount left in it refuses nothing.
Money5 optionalAmount40(const PropertyCell<std::int64_t>& cell, bool enabled) {
    return enabled ? amount40(cell) : kMoney5NotGiven;
}

// Least significant byte first: 1,500,000 millionths (0x16E360) begins 60 E3 16, and the remaining
// bytes are zero.
Quantity6 quantity6(std::uint64_t millionths) {
    Quantity6 bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(millionths >> (8 * i));
    }
    return bytes;
}

void writeFiscalSign(PropertyCell<std::uint32_t>& sign, PropertyCell<std::string>& text,
                     std::uint32_t mark) {
    sign.set(mark);
    text.set(std::to_string(mark));
}

}  // namespace

// Overwrites the client's TagNumber, TagType and TagValueInt and does not put them back. The first
// refused tag throws and the rest are not sent.
void classic_interface::Impl::sendItemQuantityTags() {
    for (const ItemTag& tag : itemQuantityTags(MeasureUnit.get(), DivisionalQuantity.get(),
                                               Numerator.get(), Denominator.get())) {
        TagNumber.set(tag.number);
        TagType.set(tag.type);
        TagValueInt.set(tag.value);
        FNSendTagOperation();
    }
}

void classic_interface::Impl::FNOperation() {
    const std::int32_t taxNumber = Tax1.get();
    if (taxNumber < 0 || taxNumber > kMaxTaxNumber) throwOutOfRange(Tax1.name());
    const Tax1Restore restoreTax1(Tax1);
    // One bit per tax: number 3 gives 1 << 2 = 4, number 6 gives 32, and 0 leaves the mask empty.
    const auto taxMask = static_cast<std::uint8_t>(taxNumber == 0 ? 0 : 1U << (taxNumber - 1));
    Tax1.set(taxMask);

    // A divisional item is sent as one whole unit, its fraction travelling in the numerator and
    // denominator tags; Quantity is then ignored.
    const std::uint64_t quantity = DivisionalQuantity.get()
                                       ? kMillionthsPerUnit
                                       : checkMillionths(Quantity.get(), Quantity.name());
    // Whatever the item would be refused for is found before the day opens or a tag goes out.
    itemQuantityTags(MeasureUnit.get(), DivisionalQuantity.get(), Numerator.get(),
                     Denominator.get());
    std::string name = StringForPrinting.get();
    // Called only for its check: the result is dropped and operateV2 receives the name
    // unconverted.
    NativeFiscalPrinter::deviceText(name, StringForPrinting.name());

    const bool tagsBeforeItem = device->getDeviceProperties().flagBit23();
    // Read before the quantity tags go out, because they pass through FNSendTagOperation, which
    // can change markedItemTagSent.
    const bool marked =
        EnableTillmarkMarkCompatibility.get() && markedItemTagSent && tagsBeforeItem;
    autoOpenSession();
    if (tagsBeforeItem) sendItemQuantityTags();
    NativeFiscalPrinter& native = device->getNative();
    if (marked) name = markedItemName(name);

    const std::uint8_t itemSign = asUint8(PaymentItemSign);
    const std::uint8_t typeSign = asUint8(PaymentTypeSign);
    const std::uint8_t department = asUint8(Department);
    const Money5 taxSum = optionalAmount40(TaxValue, TaxValueEnabled.get());
    const Money5 sum = optionalAmount40(Summ1, Summ1Enabled.get());
    const Money5 price = amount40(Price);
    const std::int32_t checkType = CheckType.get();
    if (checkType < 1 || checkType > 4) throwOutOfRange(CheckType.name());

    checkResult(native.operateV2(static_cast<std::uint8_t>(checkType), quantity6(quantity), price,
                                 sum, taxSum, taxMask, department, typeSign, itemSign, name));
    // Reached only when the item was accepted, so after a refusal a repeated call still sees the
    // mark.
    markedItemTagSent = false;
    // Here the item is already registered, so a failure cannot take it back, and calling
    // FNOperation again would register it a second time. The log line tells this case from a
    // refused item.
    if (!tagsBeforeItem) {
        try {
            sendItemQuantityTags();
        } catch (...) {
            logger->error("item registered, its quantity tags refused");
            throw;
        }
    }
}

void classic_interface::Impl::FNCloseCheckEx() {
    NativeFiscalPrinter& native = device->getNative();
    const std::uint8_t taxSystem = asUint8(TaxType);
    const std::array<const PropertyCell<std::int64_t>*, 6> taxCells{
        &TaxValue1, &TaxValue2, &TaxValue3, &TaxValue4, &TaxValue5, &TaxValue6};
    std::array<Money5, 6> taxSums{};
    // Runs from the last cell to the first, so with TaxValue2 and TaxValue5 both out of range the
    // error names TaxValue5. The test comes before the decrement, which lets index 0 be handled
    // without the unsigned counter wrapping.
    for (std::size_t i = taxCells.size(); i-- > 0;) taxSums[i] = amount40(*taxCells[i]);
    const std::uint8_t rounding = asUint8(RoundingSumm);
    // The order is the contract: closeFsCheckEx takes the sums by position.
    const std::array<const PropertyCell<std::int64_t>*, 16> sumCells{
        &Summ1, &Summ2,  &Summ3,  &Summ4,  &Summ5,  &Summ6,  &Summ7,  &Summ8,
        &Summ9, &Summ10, &Summ11, &Summ12, &Summ13, &Summ14, &Summ15, &Summ16};
    std::array<Money5, 16> sums{};
    for (std::size_t i = sumCells.size(); i-- > 0;) sums[i] = amount40(*sumCells[i]);
    const std::string text = StringForPrinting.get();
    NativeFiscalPrinter::deviceText(text, StringForPrinting.name());

    const CloseFsCheckExCommand::Fields answer = native.closeFsCheckEx(
        sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6], sums[7], sums[8], sums[9],
        sums[10], sums[11], sums[12], sums[13], sums[14], sums[15], rounding, taxSums[0],
        taxSums[1], taxSums[2], taxSums[3], taxSums[4], taxSums[5], taxSystem, text);
    checkResult(answer);
    Change.set(static_cast<std::int64_t>(answer.change));
    DocumentNumber.set(answer.fdNumber);
    writeFiscalSign(FiscalSign, FiscalSignAsString, answer.fiscalMark);
    // Keeps the mark of this receipt from prefixing the first item of the next one.
    markedItemTagSent = false;
}

void classic_interface::Impl::FNOpenCheckCorrection() {
    autoOpenSession();
    const std::uint8_t type = asUint8(CheckType);
    const BaseOperatorNumberResponse answer =
        device->getNative().openCheck(static_cast<std::uint8_t>(type | kCorrectionReceipt));
    checkResult(answer);
    OperatorNumber.set(answer.operatorNumber);
}

void classic_interface::Impl::FNBuildCorrectionReceipt() {
    autoOpenSession();
    NativeFiscalPrinter& native = device->getNative();
    const std::uint8_t type = asUint8(CheckType);
    // This command takes the sum as a plain integer limited by checkAmount10Digits, not as the
    // Money5 used by the close.
    const auto sum = static_cast<std::uint64_t>(checkAmount10Digits(Summ1.get(), Summ1.name()));
    const GenerateFsCorrectionReceiptCommand::Fields answer =
        native.generateFsCorrectionReceipt(sum, type);
    checkResult(answer);
    // The answer carries no operator number, so OperatorNumber is left alone.
    ReceiptNumber.set(answer.receiptNumber);
    DocumentNumber.set(answer.fdNumber);
    writeFiscalSign(FiscalSign, FiscalSignAsString, answer.fiscalMark);
}

void classic_interface::Impl::FNBuildCorrectionReceipt2() {
    const std::int32_t calculationSign = CalculationSign.get();
    // Checked ahead of autoOpenSession, so a wrong sign does not open the day.
    if (calculationSign != 1 && calculationSign != 3) {
        throw OutOfRangeException("Invalid CalculationSign value");
    }
    autoOpenSession();
    NativeFiscalPrinter& native = device->getNative();
    const std::uint8_t taxSystem = asUint8(TaxType);
    const std::array<const PropertyCell<std::int64_t>*, 12> sumCells{
        &Summ1, &Summ2, &Summ3, &Summ4,  &Summ5,  &Summ6,
        &Summ7, &Summ8, &Summ9, &Summ10, &Summ11, &Summ12};
    GenerateFsCorrectionReceipt2Command::Sums sums{};
    // Converted last to first, as in FNCloseCheckEx, so the highest-numbered bad sum is the one
    // reported.
    for (std::size_t i = sumCells.size(); i-- > 0;) {
        sums[i] = static_cast<std::uint64_t>(
            checkAmount10Digits(sumCells[i]->get(), sumCells[i]->name()));
    }
    const std::int32_t correctionType = CorrectionType.get();
    if (correctionType < 0 || correctionType > 1) throwOutOfRange(CorrectionType.name());

    const GenerateFsCorrectionReceipt2Command::Fields answer = native.generateFsCorrectionReceipt2(
        static_cast<std::uint8_t>(correctionType), static_cast<std::uint8_t>(calculationSign), sums,
        taxSystem);
    checkResult(answer);
    ReceiptNumber.set(answer.receiptNumber);
    DocumentNumber.set(answer.fdNumber);
    writeFiscalSign(FiscalSign, FiscalSignAsString, answer.fiscalMark);
}

}  // namespace vestra

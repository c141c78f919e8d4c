// Marking codes and the notifications about them, and the buyer's and the sender's contact.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "classic/cell_restore.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/decimal_text.hpp"
#include "classic/range_checks.hpp"
#include "commands/marking_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/device_tables.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/cp866_text.hpp"
#include "device/tlv/product_code.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tag_numbers.hpp"
#include "device/tlv/tlv_values.hpp"
#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"

namespace vestra {

// Marking codes: checked by the fiscal storage and the marking server, accepted or declined,
// bound to the item, sent as the item's product code, and the state of checking and of the
// notification exchange.

namespace {

using Impl = classic_interface::Impl;

// The one-byte length fields of FF 61 and FF 67.
constexpr std::size_t kMaxFieldLength = 255;
// Server answer codes after which the checking status follows.
constexpr std::uint8_t kServerOk = 0x00;
constexpr std::uint8_t kServerStatusFollows = 0x20;
// FF 69 actions.
constexpr std::uint8_t kDecline = 0;
constexpr std::uint8_t kAccept = 1;
constexpr std::uint8_t kClearBuffer = 2;

constexpr std::uint64_t kMax48Bits = 0xFFFFFFFFFFFFULL;
// Product code marking types.
constexpr std::uint16_t kTypeGtinSerial = 0x444D;
constexpr std::uint16_t kTypeSerialOnly = 0x5246;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The server part of a check answer, shared by FF 61 and FF 67.
void writeServerPart(Impl& impl, const MarkingCheckResult& r) {
    impl.KMServerErrorCode.set(-1);
    impl.KMServerCheckingStatus.set(-1);
    impl.TLVData.set({});
    if (r.serverFieldCount >= 1) impl.KMServerErrorCode.set(r.serverError);
    if (r.serverFieldCount >= 2 &&
        (r.serverError == kServerOk || r.serverError == kServerStatusFollows)) {
        impl.KMServerCheckingStatus.set(r.serverStatus);
    }
    if (r.serverFieldCount >= 3 && r.serverError == kServerOk) impl.TLVData.set(r.serverData);
}

void sendMarkingAction(Impl& impl, std::uint8_t action) {
    impl.checkResult(impl.device->getNative().acceptOrDeclineMarkingCode(action));
}

// The measure and quantity block of a checked item.
std::vector<std::uint8_t> quantityBlock(Impl& impl) {
    std::vector<std::uint8_t> block;
    const bool fraction = impl.DivisionalQuantity.get();
    if (impl.MeasureUnit.get() != 0) {
        tlv::appendBytes(
            tlv::UintTLV<std::uint8_t>(tlv::tag::kMeasureUnit, asUint8(impl.MeasureUnit)), block);
        // A fractional quantity counts as one piece; the fraction follows in its own tag.
        const std::uint64_t mantissa =
            fraction ? kMillionthsPerUnit
                     : checkMillionths(impl.Quantity.get(), impl.Quantity.name());
        tlv::appendBytes(tlv::FvlnTLV(tlv::tag::kQuantity, mantissa, kMillionthsPoint), block);
    }
    if (fraction) {
        tlv::Stlv parts(tlv::tag::kFractionalQuantity);
        parts.add(std::make_unique<tlv::VlnTlv>(tlv::tag::kNumerator, impl.Numerator.get()));
        parts.add(std::make_unique<tlv::VlnTlv>(tlv::tag::kDenominator, impl.Denominator.get()));
        tlv::appendBytes(parts, block);
    }
    return block;
}

std::vector<std::uint8_t> fitted(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

std::vector<std::uint8_t> paddedWithBlanks(std::vector<std::uint8_t> bytes, std::size_t size) {
    if (bytes.size() < size) bytes.resize(size, ' ');
    return bytes;
}

// The serial part of a product code: cp866, never empty.
std::vector<std::uint8_t> productSerial(const PropertyCell<std::string>& cell) {
    const auto cp866 = tlv::utf8ToCp866Checked(cell.get());
    if (!cp866 || cp866->empty()) throwOutOfRange(cell.name());
    return bytesOf(*cp866);
}

// The value of tag 1162 for the marking type, as the rows of the product code table give it.
std::vector<std::uint8_t> productCode(Impl& impl) {
    const std::int32_t type = impl.MarkingType.get();
    switch (type) {
        case 0x444D:
        case 3:
        case 5:
        case 0x1520: {
            if (impl.GTIN.get().empty()) throwOutOfRange(impl.GTIN.name());
            std::vector<std::uint8_t> serial = productSerial(impl.SerialNumber);
            const std::uint64_t gtin =
                parseDecimalUint64(impl.GTIN.get(), kMax48Bits, impl.GTIN.name());
            if (type == 3) serial = paddedWithBlanks(std::move(serial), 13);
            if (type == 5) serial = fitted(std::move(serial), 24);
            return tlv::makeProductCode(kTypeGtinSerial, gtin, serial);
        }
        case 2:
            return tlv::makeProductCode(kTypeSerialOnly, 0,
                                        paddedWithBlanks(productSerial(impl.SerialNumber), 20));
        case 0:
            return tlv::makeProductCode(0, 0, fitted(bytesOf(impl.BarCode.get()), 30));
        case 0x4508:
        case 0x450D:
        case 0x490E: {
            const std::uint64_t number =
                parseDecimalUint64(impl.BarCode.get(), kMax48Bits, impl.BarCode.name());
            std::vector<std::uint8_t> value(6);
            for (std::size_t i = 0; i < value.size(); ++i) {
                value[i] = static_cast<std::uint8_t>(number >> (8 * (value.size() - 1 - i)));
            }
            return tlv::makeProductCode(static_cast<std::uint16_t>(type), 0, value);
        }
        default:
            return tlv::makeProductCode(static_cast<std::uint16_t>(type), 0,
                                        bytesOf(impl.BarCode.get()));
    }
}

}  // namespace

void classic_interface::Impl::FNCheckItemBarcode() {
    NativeFiscalPrinter& native = device->getNative();
    const std::vector<std::uint8_t> code = bytesOf(BarCode.get());
    if (code.size() > kMaxFieldLength) throwOutOfRange(BarCode.name());
    const std::int32_t status = ItemStatus.get();
    if (!((status >= 1 && status <= 4) || status == 255)) throwOutOfRange(ItemStatus.name());
    if (CheckItemMode.get() != 0) throwOutOfRange(CheckItemMode.name());
    const ClassicBytes tlvData = TLVData.get();
    if (tlvData.size() > kMaxFieldLength) throwOutOfRange(TLVData.name());
    const auto r = native.checkMarkingItem(static_cast<std::uint8_t>(status), 0, code, tlvData);
    checkResult(r);
    CheckItemLocalResult.set(r.localResult);
    CheckItemLocalError.set(r.localError);
    MarkingType2.set(r.markingType2);
    writeServerPart(*this, r);
}

void classic_interface::Impl::FNCheckItemBarcode2() {
    TLVData.set(quantityBlock(*this));
    FNCheckItemBarcode();
}

void classic_interface::Impl::FNSendItemBarcode() {
    NativeFiscalPrinter& native = device->getNative();
    const auto cp1251 = utf8ToCp1251(BarCode.get());
    if (!cp1251 || cp1251->size() > kMaxFieldLength) throwOutOfRange(BarCode.name());
    const auto r = native.assignMark(BarCode.get(), MCOSUSign.get());
    checkResult(r);
    // The answer's first two bytes are the type most significant first; the command reads them
    // the other way round.
    MarkingType.set(static_cast<std::uint16_t>((r.markingType >> 8) | (r.markingType << 8)));
    MarkingTypeEx.set(r.markingTypeEx);
    if (r.hasCheckResult) writeServerPart(*this, r);
}

void classic_interface::Impl::FNSendItemCodeData() {
    const tlv::ByteArrayTLV tag(tlv::tag::kProductCode, productCode(*this));
    TLVData.set(tlv::toBytes(tag));
    discardStlv();
    FNSendTLVOperation();
}

void classic_interface::Impl::FNAcceptMarkingCode() { sendMarkingAction(*this, kAccept); }

void classic_interface::Impl::FNDeclineMarkingCode() { sendMarkingAction(*this, kDecline); }

void classic_interface::Impl::FNMarkingClearBuffer() { sendMarkingAction(*this, kClearBuffer); }

void classic_interface::Impl::FNGetMarkingCodeWorkStatus() {
    const auto s = device->getNative().getMarkingCheckState();
    checkResult(s);
    MCCheckStatus.set(s.checkState);
    MCNotificationStatus.set(s.notificationState);
    MCCommandFlags.set(s.commandFlags);
    MCCheckResultSavedCount.set(s.savedResults);
    MCRealizationCount.set(s.codesInNotification);
    MCStorageSize.set(s.storageLevel);
    MessageCount.set(s.notificationCount);
}

void classic_interface::Impl::FNGetKMServerExchangeStatus() {
    const auto s = device->getNative().getMarkingItemsNotificationsExchangeState();
    checkResult(s);
    MessageState.set(s.state);
    MessageCount.set(s.queueSize);
    MessageNumber.set(s.currentNumber);
    Time.set(ymdhmToTime(s.currentDateTime));
    Date.set(Time.get());
    FreeMemorySize.set(s.fillPercent);
}

// Marking notifications read out of the fiscal storage, and the buyer's and the sender's contact
// sent into the document and printed on the receipt.

namespace {

// Bits of table 17, row 1, field 12 that keep the contacts off the receipt.
constexpr std::uint8_t kBuyerContactMask = 16;
constexpr std::uint8_t kSenderEmailMask = 8;
// A value beginning so is sent but never printed.
constexpr std::string_view kNoPrintPrefix = "//";

// Where a model keeps its "do not print the contacts" setting.
constexpr TableCell kKind1Setting{1, 1, 50};
constexpr TableCell kKind0Setting{17, 1, 12};
constexpr std::uint8_t kKind1LineWidth = 255;

// A number the client gives for a field of `bits` bits; a cut one would confirm another
// notification.
template <class T>
std::uint64_t checkedField(const PropertyCell<T>& cell, unsigned bits) {
    const T value = cell.get();
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = value < 0;
    if (negative || (static_cast<std::uint64_t>(value) >> bits) != 0) throwOutOfRange(cell.name());
    return static_cast<std::uint64_t>(value);
}

}  // namespace

void classic_interface::Impl::FNBeginReadNotifications() {
    const auto n = device->getNative().beginMarkingCodeNotificationLoading();
    checkResult(n);
    NotificationCount.set(n.notificationCount);
    NotificationNumber.set(n.notificationNumber);
    NotificationSize.set(n.notificationSize);
}

void classic_interface::Impl::FNReadNotificationBlock() {
    const auto b = device->getNative().readNotificationBlock();
    checkResult(b);
    NotificationNumber.set(b.notificationNumber);
    NotificationSize.set(b.notificationSize);
    DataOffset.set(b.offset);
    DataBlockSize.set(b.blockSize);
    updateDataBlock(std::string(b.block.begin(), b.block.end()));
}

void classic_interface::Impl::FNConfirmNotificationRead() {
    NativeFiscalPrinter& native = device->getNative();
    const auto number = static_cast<std::uint32_t>(checkedField(NotificationNumber, 32));
    const auto checksum = static_cast<std::uint16_t>(checkedField(CheckSum, 16));
    checkResult(native.confirmNotificationRead(number, checksum));
}

void classic_interface::Impl::sendEmailTag(std::uint16_t tag,
                                           const PropertyCell<std::string>& valueCell,
                                           std::uint8_t maskBit) {
    std::string value = valueCell.get();
    const bool noPrint = value.starts_with(kNoPrintPrefix);
    if (noPrint) value.erase(0, kNoPrintPrefix.size());
    const tlv::TagInfo& info = tlv::getTagInfo(tag);
    // Sent with blanks for the characters cp866 lacks, the address would reach nobody.
    const auto cp866 = tlv::utf8ToCp866Checked(value);
    if (!cp866) throwOutOfRange(valueCell.name());
    const tlv::StringTLV contact(tag, *cp866);
    NativeFiscalPrinter& native = device->getNative();
    checkResult(native.fsDocTLVWrite(tlv::toBytes(contact)));
    if (noPrint || deviceFunction5) return;

    const DeviceProperties& properties = device->getDeviceProperties();
    const int kind = properties.getModelKind();
    if (kind == 1) {
        if (device->readTableInt(kKind1Setting.table, kKind1Setting.row, kKind1Setting.field,
                                 DeviceContext::kSysAdmin) != 0) {
            return;
        }
    } else if (kind == 0) {
        const std::uint64_t setting = device->readTableInt(
            kKind0Setting.table, kKind0Setting.row, kKind0Setting.field, DeviceContext::kSysAdmin);
        if ((setting & 0xFF & maskBit) != 0) return;
    } else {
        return;
    }

    const std::string text = info.formatter != nullptr ? info.formatter(contact)
                                                       : std::string(info.printName) + ": " + value;
    // Without a width (no font, or one whose count does not fit a byte) PrintString cuts the
    // line itself.
    std::size_t width = 0;
    if (kind == 1) {
        width = kKind1LineWidth;
    } else if (!properties.getFonts().empty()) {
        width = static_cast<std::uint8_t>(properties.getFonts().front().getCharsPerLine());
    }
    CellRestore<std::string> restore(StringForPrinting);
    const auto cp1251 = utf8ToCp1251(text);
    if (width == 0 || text.size() <= width || !cp1251) {
        StringForPrinting.set(text);
        PrintString();
        return;
    }
    for (std::size_t at = 0; at < cp1251->size(); at += width) {
        StringForPrinting.set(cp1251ToUtf8(std::string_view(*cp1251).substr(at, width)));
        PrintString();
    }
}

void classic_interface::Impl::FNSendCustomerEmail() {
    sendEmailTag(tlv::tag::kBuyerContact, CustomerEmail, kBuyerContactMask);
}

void classic_interface::Impl::FNSendSenderEmail() {
    sendEmailTag(tlv::tag::kSenderEmail, EmailAddress, kSenderEmailMask);
}

}  // namespace vestra

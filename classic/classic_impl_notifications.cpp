// Marking notifications read out of the fiscal storage, and the buyer's and the sender's contact
// sent into the document and printed on the receipt.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "classic/cell_restore.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/marking_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/cp866_text.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_values.hpp"
#include "protocol/code_page.hpp"

namespace vestra {
namespace {

constexpr std::uint16_t kBuyerContactTag = 1008;
constexpr std::uint16_t kSenderEmailTag = 1117;
// Bits of table 17, row 1, field 12 that keep the contacts off the receipt.
constexpr std::uint8_t kBuyerContactMask = 16;
constexpr std::uint8_t kSenderEmailMask = 8;
// A value beginning so is sent but never printed.
constexpr std::string_view kNoPrintPrefix = "//";

// Where a model keeps its "do not print the contacts" setting.
struct PrintSetting {
    std::uint8_t table;
    std::uint8_t field;
};
constexpr PrintSetting kKind1Setting{1, 50};
constexpr PrintSetting kKind0Setting{17, 12};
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
        if (device->readTableInt(kKind1Setting.table, 1, kKind1Setting.field,
                                 DeviceContext::kSysAdmin) != 0) {
            return;
        }
    } else if (kind == 0) {
        const std::uint64_t setting = device->readTableInt(
            kKind0Setting.table, 1, kKind0Setting.field, DeviceContext::kSysAdmin);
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
    sendEmailTag(kBuyerContactTag, CustomerEmail, kBuyerContactMask);
}

void classic_interface::Impl::FNSendSenderEmail() {
    sendEmailTag(kSenderEmailTag, EmailAddress, kSenderEmailMask);
}

}  // namespace vestra

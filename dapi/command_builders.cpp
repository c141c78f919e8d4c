/*
 * Translates status, day and check documents into ordered lists of device commands; nothing is
 * sent here. Texts are converted to the device's code page, amounts to five-byte money and
 * quantities to six-byte millionths, and each value is checked before the command that carries it
 * is appended. A check opens first, then takes its text members, its items with their marking
 * codes, and last the closing totals. A failure can therefore leave a check opened in the list but
 * not closed, so a list whose builder threw must not be run as a complete document.
 */
#include "dapi/command_builders.hpp"

#include <fmt/core.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "dapi/base64.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/value_ranges.hpp"

namespace vestra::dapi {

namespace {

constexpr std::uint8_t kRoundingNotGiven = 99;
constexpr std::uint8_t kDepartment = 1;
// In millionths this is 999999999999, which fits the six bytes of Quantity6.
constexpr double kMaxQuantity = 999999.999999;
constexpr std::size_t kInnWidth = 12;
constexpr std::size_t kMaxTlvValue = 0xFFFF;
// A marking code's length travels in one byte.
constexpr std::size_t kMaxMarkingCode = 255;

// The command is constructed before the list grows, so a constructor that throws leaves the list
// as it was.
template <class Command, class... Args>
void append(doc_command_list& commands, Args&&... args) {
    commands.push_back(std::make_unique<Command>(std::forward<Args>(args)...));
}

// A text for the device; one with a character cp1251 lacks is refused rather than sent blank.
std::string device_text(const std::string& utf8, const char* what) {
    std::optional<std::string> text = utf8ToCp1251(utf8);
    if (!text) throw OutOfRangeException(std::string(what) + ": no cp1251 form");
    return std::move(*text);
}

// Without a cashier no command is added, and the table row is not written.
void append_cashier(doc_command_list& commands, std::uint32_t password,
                    const day_document& document) {
    if (!document.cashier) return;
    std::string name = device_text(*document.cashier, "cashier");
    if (name.size() > WriteTableCommand::kMaxValueSize) {
        throw OutOfRangeException("cashier: too long for a table field");
    }
    // Taken before the name is moved into the command, since a moved-from string no longer has a
    // dependable length. The size is the exact byte count after conversion, so the value needs no
    // zero padding.
    const auto size = static_cast<std::uint32_t>(name.size());
    append<doc_command<WriteTableCommand>>(commands, password, kCashierTable, kCashierRow,
                                           kCashierField, std::move(name), size);
}

// A text TLV in the fiscal storage's code page: tag and length, 2 bytes each, then the value.
std::vector<std::uint8_t> text_tlv(std::uint16_t tag, const std::string& utf8, const char* what) {
    // Goes through cp1251 first, so a character missing there is refused here as well. The length
    // is measured on the converted bytes, not on the UTF-8 input.
    const std::string value = cp1251ToCp866(device_text(utf8, what));
    if (value.size() > kMaxTlvValue) {
        throw OutOfRangeException(std::string(what) + ": too long for a TLV value");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 + value.size());
    // Both header numbers go low byte first: tag 1021 (0x03FD) with a five-byte value starts FD 03
    // 05 00.
    bytes.push_back(static_cast<std::uint8_t>(tag));
    bytes.push_back(static_cast<std::uint8_t>(tag >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value.size()));
    bytes.push_back(static_cast<std::uint8_t>(value.size() >> 8));
    bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

struct check_codes {
    std::uint8_t check_type;
    std::uint8_t operation;
};

// The check type and the item operation are numbered differently, so one cannot stand in for the
// other: `out` opens a check of type 1 but registers its items with operation 3. A value outside
// the enumeration passes the switch and throws.
check_codes codes_of(check_document_operation_type type) {
    switch (type) {
        case check_document_operation_type::in:
            return {0, 1};
        case check_document_operation_type::in_return:
            return {2, 2};
        case check_document_operation_type::out:
            return {1, 3};
        case check_document_operation_type::out_return:
            return {3, 4};
    }
    throw std::runtime_error("invalid operation_type");
}

// The byte is not the document's number: vat_type 3 becomes 5, 5 becomes 3 and 6 becomes 0. A
// vat_type of 0 is refused, although 0 is a valid result.
std::uint8_t tax_rate_byte(std::int64_t vat_type) {
    switch (vat_type) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 5;
        case 4:
            return 6;
        case 5:
            return 3;
        case 6:
            return 0;
        default:
            throw std::runtime_error("invalid vat_type");
    }
}

// Least significant byte first: a quantity of 1.5 is 1500000 millionths, or 60 E3 16 00 00 00.
Quantity6 to_quantity6(std::uint64_t millionths) {
    Quantity6 bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(millionths >> (8 * i));
    }
    return bytes;
}

Money5 money(std::uint64_t minor) { return toMoney5(minor, "amount"); }

// The device computes a sum or tax sum that is not given.
Money5 optional_amount(const std::optional<double>& value, const char* name) {
    return value ? money(amount40FromMajorUnits(*value, name)) : kMoney5NotGiven;
}

// A missing total counts as zero here, whereas optional_amount marks a missing item sum as not
// given.
std::uint64_t document_sum(const std::optional<double>& value, const char* name) {
    return value ? amount40FromMajorUnits(*value, name) : 0;
}

// Converts and checks the item's own values before appending its operation, so a bad price or name
// adds nothing for this item. Marking codes are checked later, one by one, when the operation is
// already in the list.
void append_item(doc_command_list& commands, std::uint32_t password, std::uint8_t operation,
                 const check_document_item& item) {
    const std::uint8_t tax = tax_rate_byte(item.vat_type);
    // An item with a fraction is registered with quantity 1; its own quantity is then neither used
    // nor checked.
    const bool fixed = item.fraction.has_value();
    const double quantity =
        checkRange(fixed ? 1.0 : item.quantity, 0.0, kMaxQuantity, fixed ? "1" : "item.quantity");
    // Rounds to the nearest millionth, because a product that lands just below a whole number
    // would lose one if cut.
    const auto millionths = static_cast<std::uint64_t>(std::llround(quantity * 1e6));
    std::string name = device_text(item.name, "item.name");
    // An overlong name is shortened, not refused. Cutting after the conversion to single-byte
    // cp1251 cannot split a character, as cutting UTF-8 could.
    if (name.size() > OperateV2Command::kTextMax) name.resize(OperateV2Command::kTextMax);
    const Money5 tax_sum = optional_amount(item.vat_total, "(*item.vat_total)");
    const Money5 sum = optional_amount(item.total, "(*item.total)");
    const Money5 price = money(amount40FromMajorUnits(item.price, "item.price"));
    append<doc_command<OperateV2Command>>(
        commands, password, operation, to_quantity6(millionths), price, sum, tax_sum, tax,
        kDepartment, static_cast<std::uint8_t>(item.payment_method_type),
        static_cast<std::uint8_t>(item.payment_attribute_type), std::move(name));
    if (!item.item_code || !item.item_code->codes) return;
    for (const std::string& code : *item.item_code->codes) {
        const std::vector<std::uint8_t> bytes = base64_decode(code);
        if (bytes.size() > kMaxMarkingCode) {
            throw OutOfRangeException(
                fmt::format("marking code: {} bytes, the field takes at most {}", bytes.size(),
                            kMaxMarkingCode));
        }
        // Each code follows the operation of its own item, before the next item is registered. The
        // string is only a byte container: building it from a range keeps zero bytes inside the
        // code.
        append<doc_command<AssignMarkCommand>>(commands, password,
                                               std::string(bytes.begin(), bytes.end()), false);
    }
}

}  // namespace

void build_status_commands(doc_command_list& commands, std::uint32_t password) {
    append<fs_status_status>(commands, password);
    append<fs_status_ofd_exchange>(commands, password);
    append<fs_status_km_exchange>(commands, password);
    append<fs_status_fs_version>(commands, password);
    append<fs_status_fs_eol>(commands, password);
}

// The cashier is written before the session opens. If the name is refused, the list gains neither
// command.
void build_day_open_commands(doc_command_list& commands, std::uint32_t password,
                             const day_document& document) {
    append_cashier(commands, password, document);
    append<doc_command<OpenSessionCommand>>(commands, password);
}

void build_day_close_commands(doc_command_list& commands, std::uint32_t password,
                              const day_document& document) {
    append_cashier(commands, password, document);
    append<doc_command<PrintReportWithCleaningCommand>>(commands, password);
}

void build_check_commands(doc_command_list& commands, std::uint32_t password,
                          const check_document& document) {
    // Looked up before anything is appended, so an invalid operation type leaves the list
    // untouched.
    const check_codes codes = codes_of(document.operation_type);
    append<doc_command<OpenCheckCommand>>(commands, password, codes.check_type);

    // Refers to the document's optional texts without copying them, so these entries must not
    // outlive the document.
    struct text_member {
        const std::optional<std::string>& value;
        std::uint16_t tag;
        const char* name;
    };
    const text_member texts[] = {
        {document.cashier, 1021, "cashier"},
        {document.cashier_inn, 1203, "cashier_inn"},
        {document.calculation_address, 1009, "calculation_address"},
        {document.calculation_place, 1187, "calculation_place"},
        {document.contact, 1008, "contact"},
    };
    for (const text_member& member : texts) {
        // Absent and empty differ: a member that is present but empty is still sent, as a TLV of
        // length 0.
        if (!member.value) continue;
        std::string value = *member.value;
        // A ten-digit number gets two trailing spaces and an empty one becomes twelve spaces. A
        // longer value is not cut.
        if (member.tag == 1203 && value.size() < kInnWidth) value.resize(kInnWidth, ' ');
        append<doc_command<FsDocTLVWriteCommand>>(commands, password,
                                                  text_tlv(member.tag, value, member.name));
    }

    for (const check_document_item& item : document.items) {
        append_item(commands, password, codes.operation, item);
    }

    // All totals are converted before the closing command is built. With several bad values the
    // first in this order is reported, so a bad vat6_sum hides a bad total_cash.
    const std::uint64_t vat6 = document_sum(document.vat6_sum, "*doc.vat6_sum");
    const std::uint64_t vat5 = document_sum(document.vat5_sum, "*doc.vat5_sum");
    const std::uint64_t vat4 = document_sum(document.vat4_sum, "*doc.vat4_sum");
    const std::uint64_t vat3 = document_sum(document.vat3_sum, "*doc.vat3_sum");
    const std::uint64_t vat2 = document_sum(document.vat2_sum, "*doc.vat2_sum");
    const std::uint64_t vat1 = document_sum(document.vat1_sum, "*doc.vat1_sum");
    const std::uint64_t counter_grant =
        document_sum(document.total_counter_grant, "*doc.total_counter_grant");
    const std::uint64_t postpay = document_sum(document.total_postpay, "*doc.total_postpay");
    const std::uint64_t prepay = document_sum(document.total_prepay, "*doc.total_prepay");
    const std::uint64_t cashless = document_sum(document.total_cashless, "*doc.total_cashless");
    const std::uint64_t cash = document_sum(document.total_cash, "*doc.total_cash");

    // The braces zero every slot, so payment kinds 2 to 12 stay at zero without being named.
    CloseFsCheckExCommand::Sums sums{};
    sums[0] = money(cash);
    sums[1] = money(cashless);
    sums[13] = money(prepay);
    sums[14] = money(postpay);
    sums[15] = money(counter_grant);
    // These slots run from vat1 to vat6 in document order; the renumbering of tax_rate_byte does
    // not apply to them.
    const CloseFsCheckExCommand::TaxSums tax_sums{money(vat1), money(vat2), money(vat3),
                                                  money(vat4), money(vat5), money(vat6)};
    append<fs_close_check>(commands, password, sums, kRoundingNotGiven, tax_sums,
                           static_cast<std::uint8_t>(document.tax_system_type), std::string());
}

}  // namespace vestra::dapi

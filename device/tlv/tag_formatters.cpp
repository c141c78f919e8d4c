/*
 * Turns TLV values into readable text and pads fixed-width texts in place. The number formatters
 * start from numericValue, so they take a number TLV or raw little-endian bytes alike, while the
 * buyer contact and the fiscal sign are read from the value bytes themselves. The formatters take
 * what they need from the TLV and look no tag up. The padding functions differ in width, label and
 * logger and share fillUp for the work.
 */
#include "device/tlv/tag_formatters.hpp"

#include <spdlog/logger.h>

#include <memory>
#include <string_view>
#include <vector>

#include "device/tlv/tlv_values.hpp"
#include "messages/format_message.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/free_function_logger.hpp"

namespace vestra::tlv {

const std::array<const char*, 4> kOperationNames{"Приход", "Возврат прихозда", "Расход",
                                                 "Возврат расхода"};
const std::array<const char*, 6> kTaxSystemNames{"ОСН",  "УСН доход", "УСН доход - расход",
                                                 "ЕНВД", "ЕСН",       "Патент"};

namespace {

constexpr std::int32_t kMoneyMessage = 14;
// Equals the size of kTaxSystemNames, so a bit number below it is also a valid index there; higher
// bits of the value are ignored.
constexpr unsigned kTaxSystemBits = 6;
constexpr unsigned kChangeReasonBits = 6;

// Width is counted in bytes. A 10-character INN padded to 12 gets two blanks, and a text of
// exactly the width gets none. The early return for a longer text also keeps the unsigned
// subtraction below from wrapping into a huge count.
void fillUp(std::string& text, std::size_t width, std::string_view label, spdlog::logger& logger) {
    applyFreeFunctionLevel(logger);
    if (text.size() > width) {
        logger.warn("{} length can't be >{}", label, width);
        return;
    }
    text.append(width - text.size(), ' ');
}

}  // namespace

std::uint64_t numericValue(const AbstractTLV& tlv) {
    if (const std::optional<std::uint64_t> number = tlv.number()) return *number;
    const std::vector<std::uint8_t> bytes = tlv.getValue();
    std::uint64_t value = 0;
    // Walks from the last of at most 8 bytes down to the first, so bytes 34 12 (hex) give 0x12 and
    // then 0x1234. An empty value gives 0.
    for (std::size_t i = std::min<std::size_t>(bytes.size(), 8); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::string formatBuyerContact(const AbstractTLV& tlv) {
    // Texts in documents are cp866; shown as UTF-8 like every other text.
    const std::string contact = cp866ToUtf8(tlv.getValueString());
    // The labels are UTF-8, so the contact has to be converted before it is joined to one. An "@"
    // anywhere in the text decides for the e-mail label.
    const char* label =
        contact.find('@') != std::string::npos ? "ЭЛ. АДР. ПОКУПАТЕЛЯ: " : "ТЕЛ. ПОКУПАТЕЛЯ: ";
    return label + contact;
}

std::string formatCalculationSign(const AbstractTLV& tlv) {
    const std::uint64_t sign = numericValue(tlv);
    // Signs count from 1 and the array from 0: sign 2 reads element 1. Zero must be refused here,
    // because sign - 1 would wrap.
    if (sign < 1 || sign > kOperationNames.size()) return "Неизв. тип";
    return kOperationNames[sign - 1];
}

std::string formatTaxSystem(const AbstractTLV& tlv) {
    const std::uint64_t bits = numericValue(tlv);
    for (unsigned bit = 0; bit < kTaxSystemBits; ++bit) {
        // The lowest set bit wins: the value 6 (bits 1 and 2) gives only the name at index 1. With
        // none of the six bits set the text is empty.
        if (bits & (1u << bit)) return kTaxSystemNames[bit];
    }
    return {};
}

std::string formatTaxSystems(const AbstractTLV& tlv) {
    const std::uint64_t bits = numericValue(tlv);
    std::string text;
    // Unlike formatTaxSystem this collects each set bit, so the value 6 gives the names at index 1
    // and 2 with a comma between them.
    for (unsigned bit = 0; bit < kTaxSystemBits; ++bit) {
        if (!(bits & (1u << bit))) continue;
        if (!text.empty()) text += ',';
        text += kTaxSystemNames[bit];
    }
    return text;
}

std::string formatChangeReasons(const AbstractTLV& tlv) {
    const std::uint64_t bits = numericValue(tlv);
    if (bits == 0) return "0";
    std::string text;
    for (unsigned bit = 0; bit < kChangeReasonBits; ++bit) {
        if (!(bits & (1u << bit))) continue;
        if (!text.empty()) text += ',';
        // Reasons are shown counted from 1: the value 5 (bits 0 and 2) gives "1,3".
        text += std::to_string(bit + 1);
    }
    return text;
}

std::string formatFiscalSign(const AbstractTLV& tlv) {
    const std::vector<std::uint8_t> v = tlv.getValue();
    if (v.size() < 6) throw OutOfRangeException("fiscal sign shorter than 6 bytes");
    // Big-endian, unlike the numbers read by numericValue, and bytes 0 and 1 are left out. Bytes 2
    // to 5 of 00 00 01 02 give "258".
    const std::uint32_t sign = (std::uint32_t{v[2]} << 24) | (std::uint32_t{v[3]} << 16) |
                               (std::uint32_t{v[4]} << 8) | v[5];
    return std::to_string(sign);
}

std::string formatMoney(const AbstractTLV& tlv) {
    const std::uint64_t minor = numericValue(tlv);
    const int lang = getLanguage();
    // The catalogue's two forms differ only in the separator; written directly, a document's
    // many sums need no format parsing.
    const char* form = configMessageText(kMoneyMessage, lang);
    if (form != nullptr &&
        (std::string_view(form) == "{}.{:02d}" || std::string_view(form) == "{},{:02d}")) {
        // 12305 gives "123", the separator and "05". The separator is form[2], the character right
        // after the first "{}", which holds only for the two forms compared above.
        std::string text = std::to_string(minor / 100);
        text += form[2];
        text += static_cast<char>('0' + minor % 100 / 10);
        text += static_cast<char>('0' + minor % 10);
        return text;
    }
    // A missing text or a differently built form goes through the general formatter with the same
    // two parts.
    return formatMessage(kMoneyMessage, lang, minor / 100, static_cast<int>(minor % 100));
}

std::string formatFfdVersion(const AbstractTLV& tlv) {
    const std::uint64_t version = numericValue(tlv);
    switch (version) {
        case 1:
            return "1.0";
        case 2:
            return "1.05";
        case 3:
            return "1.1";
        case 4:
            return "1.2";
        default:
            return std::to_string(version);
    }
}

void fillupINNto12(std::string& text) {
    static const auto logger = makeFreeFunctionLogger("vestra::tlv::fillupINNto12");
    fillUp(text, 12, "INN", *logger);
}

void fillupSNto20(std::string& text) {
    static const auto logger = makeFreeFunctionLogger("vestra::tlv::fillupSNto20");
    fillUp(text, 20, "SN", *logger);
}

void fillupCountryCodeto3(std::string& text) {
    static const auto logger = makeFreeFunctionLogger("vestra::tlv::fillupCountryCodeto3");
    fillUp(text, 3, "Country code", *logger);
}

void fillupINNto3(std::string& text) {
    static const auto logger = makeFreeFunctionLogger("vestra::tlv::fillupINNto3");
    fillUp(text, 3, "INN", *logger);
}

}  // namespace vestra::tlv

/*
 * Gives the TLV classes their byte form, length and plain text. appendBytes writes whole items,
 * header included, into one growing buffer and calls itself for the children of a structure, while
 * getValue gives the value alone. VLN and FVLN take their size from vlnLength both when they
 * report a length and when they write, so the two agree. An FVLN keeps mantissa, point and a
 * double of the same number, all set in its constructors. Texts stay in cp866 and are converted
 * only on the way in from UTF-8 and on the way out in toString.
 */
#include "device/tlv/tlv_values.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <charconv>
#include <ctime>
#include <stdexcept>

#include "device/tlv/cp866_text.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "protocol/code_page.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/free_function_logger.hpp"
#include "protocol/hex_text.hpp"

namespace vestra::tlv {

namespace {

void appendLe16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Lowest byte first: 300 (0x012C) is written as 2C 01, and 0 as a single zero byte.
void appendVln(std::vector<std::uint8_t>& out, std::uint64_t value) {
    const std::uint16_t n = VlnTlv::vlnLength(value);
    for (std::uint16_t i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The decimal text of mantissa / 10^point, with exactly `point` decimals.
std::string decimalText(std::uint64_t mantissa, std::uint8_t point) {
    std::string digits = std::to_string(mantissa);
    if (point == 0) return digits;
    // Fills up to one digit more than the decimals: mantissa 15 with point 3 becomes "0015" and
    // then "0.015".
    if (digits.size() <= point) digits.insert(0, point + 1 - digits.size(), '0');
    digits.insert(digits.size() - point, 1, '.');
    return digits;
}

// Independent of the process locale, which may use a decimal comma.
double parseDecimal(std::string_view text) {
    double value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc()) throw std::out_of_range("fvln value out of range");
    return value;
}

}  // namespace

AbstractTLV::~AbstractTLV() = default;

std::string AbstractTLV::toPrintable() const {
    const TagInfo& info = getTagInfo(tag_);
    // The formatter receives this same object, so it must not call toPrintable on it: that would
    // lead back here without end.
    return info.formatter != nullptr ? info.formatter(*this) : toString();
}

// The value bytes as they are, not readable text; for a StringTLV they are cp866.
std::string AbstractTLV::getValueString() const {
    const std::vector<std::uint8_t> value = getValue();
    return std::string(value.begin(), value.end());
}

std::string ByteArrayTLV::toString() const { return bytesToHex(bytes_, false, true); }

std::unique_ptr<StringTLV> StringTLV::fromUtf8(std::uint16_t tag, std::string_view utf8) {
    std::optional<std::string> cp866 = utf8ToCp866Checked(utf8);
    if (!cp866) throw OutOfRangeException(fmt::format("tag {}: text has no cp866 form", tag));
    return std::make_unique<StringTLV>(tag, std::move(*cp866));
}

std::unique_ptr<StringTLV> StringTLV::make_taginfo_tlv(std::uint16_t tag, std::string_view utf8) {
    std::unique_ptr<StringTLV> tlv = fromUtf8(tag, utf8);
    // findTagInfo rather than getTagInfo, so that an unknown tag ends in the warning below and not
    // in an exception.
    if (const TagInfo* info = findTagInfo(tag)) {
        // Runs after the conversion, so a normaliser that pads to a width counts cp866 bytes, one
        // for each character. In UTF-8 a Cyrillic letter would count as two.
        if (info->normaliser != nullptr) info->normaliser(tlv->text_);
    } else {
        static const auto logger =
            makeFreeFunctionLogger("vestra::tlv::StringTLV::make_taginfo_tlv");
        applyFreeFunctionLevel(*logger);
        logger->warn("tag {} not found in taginfo", tag);
    }
    return tlv;
}

std::vector<std::uint8_t> StringTLV::getValue() const {
    return std::vector<std::uint8_t>(text_.begin(), text_.end());
}

std::string StringTLV::toString() const { return cp866ToUtf8(text_); }

std::uint16_t VlnTlv::vlnLength(std::uint64_t value) {
    // Starting at 1 gives zero its one byte; 255 needs one and 256 two. The test n < 8 must come
    // first, because a shift by 64 bits is undefined.
    std::uint16_t n = 1;
    while (n < 8 && (value >> (8 * n)) != 0) ++n;
    return n;
}

std::vector<std::uint8_t> VlnTlv::getValue() const {
    std::vector<std::uint8_t> bytes;
    appendVln(bytes, value_);
    return bytes;
}

std::string VlnTlv::toString() const { return std::to_string(value_); }

FvlnTLV::FvlnTLV(std::uint16_t tag, std::string_view text) : VlnTlv(tag, 0) {
    // Digits with at most one point and no sign: the mantissa is unsigned, and a minus read the
    // way an unsigned conversion reads it would wrap into a huge quantity.
    const std::size_t dot = text.find('.');
    bool anyDigit = false;
    // Only the first point has the index dot, so a second one is refused like any other foreign
    // character, signs and exponents included.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
        } else if (c != '.' || i != dot) {
            throw std::invalid_argument("bad fvln text");
        }
    }
    // Refuses an empty text and a lone point. The trimming below relies on a text that isn't
    // empty.
    if (!anyDigit) throw std::invalid_argument("bad fvln text");
    std::string_view trimmed = text;
    std::size_t point = 0;
    // Zeros are dropped only when there is a point, and the point stops the loop: "10.00" becomes
    // "10." with 0 decimals, not 1. "1.500" becomes "1.5" with 1 decimal.
    if (dot != std::string_view::npos) {
        while (trimmed.back() == '0') trimmed.remove_suffix(1);
        point = trimmed.size() - dot - 1;
    }
    // The position is stored in a single byte. Trailing zeros are already gone and don't count
    // towards the limit.
    if (point > 255) throw std::out_of_range("fvln point out of range");
    std::string digits(trimmed);
    if (dot != std::string_view::npos) digits.erase(dot, 1);
    // A text such as ".0" has lost its zeros and its point by now and stands for zero.
    if (digits.empty()) digits = "0";
    // Leading zeros do no harm: "0.05" arrives as "005" and gives mantissa 5. A mantissa above 64
    // bits is reported through ec.
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value_);
    if (parsed.ec != std::errc()) throw std::out_of_range("fvln mantissa out of range");
    point_ = static_cast<std::uint8_t>(point);
    decimal_ = parseDecimal(text);
}

// 2.5 with 3 digits becomes "2.500" and so mantissa 25 with point 1. A negative or non-finite
// number yields a text that the other constructor refuses.
FvlnTLV::FvlnTLV(std::uint16_t tag, double value, int digits)
    : FvlnTLV(tag, std::string_view(fmt::format("{:.{}f}", value, digits))) {}

// Keeps mantissa and point as given: 1500 with point 3 stays so and prints as "1.500", where the
// text constructor would store 15 and 1.
FvlnTLV::FvlnTLV(std::uint16_t tag, std::uint64_t mantissa, std::uint8_t point)
    : VlnTlv(tag, mantissa), point_(point), decimal_(parseDecimal(decimalText(mantissa, point))) {}

std::uint16_t FvlnTLV::getLength() const { return vlnLength(value_) + 1; }

std::vector<std::uint8_t> FvlnTLV::getValue() const {
    std::vector<std::uint8_t> bytes{point_};
    appendVln(bytes, value_);
    return bytes;
}

std::string FvlnTLV::toString() const { return decimalText(value_, point_); }

std::uint16_t Stlv::getLength() const {
    std::size_t length = 0;
    // The 4 is the header of tag and length that appendBytes writes before the value of each
    // child.
    for (const TlvPtr& child : children_) length += child->getLength() + 4u;
    return static_cast<std::uint16_t>(length);
}

std::vector<std::uint8_t> Stlv::getValue() const {
    std::vector<std::uint8_t> bytes;
    for (const TlvPtr& child : children_) appendBytes(*child, bytes);
    return bytes;
}

std::string Stlv::toString() const {
    std::string text;
    // Goes through toPrintable, so the children's own formatters apply.
    for (const TlvPtr& child : children_) {
        text += ' ';
        text += child->toPrintable();
        text += '\n';
    }
    if (!text.empty()) text.pop_back();
    return text;
}

// The header declares these three extern, so code that includes it relies on the definitions made
// here.
template class UintTLV<std::uint8_t>;
template class UintTLV<std::uint16_t>;
template class UintTLV<std::uint32_t>;

std::string UnixTimeTLV::toString() const {
    const std::time_t seconds = value();
    // gmtime_r fills this local structure, so no static buffer is shared between threads. The
    // largest 32-bit time falls in 2106, so the text is 19 characters and fits.
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%d.%m.%Y %T", &utc);
    return std::string(text, n);
}

void appendBytes(const AbstractTLV& tlv, std::vector<std::uint8_t>& out) {
    // An index and not a pointer, because out may move as it grows. out may already hold earlier
    // items, which stay untouched.
    const std::size_t head = out.size();
    appendLe16(out, tlv.getTag());
    // Holds the place of the length, which is known only once the value has been written.
    appendLe16(out, 0);
    if (const auto* stlv = tlv.isStructure() ? static_cast<const Stlv*>(&tlv) : nullptr) {
        for (const TlvPtr& child : stlv->children()) appendBytes(*child, out);
    } else {
        const std::vector<std::uint8_t> value = tlv.getValue();
        out.insert(out.end(), value.begin(), value.end());
    }
    // Counts the value alone, without its 4 header bytes. The children have filled in their own
    // lengths by now, so a parent's length covers complete items.
    const std::size_t length = out.size() - head - 4;
    // On this exception out keeps what was already appended; a caller that goes on using the
    // buffer must cut it back itself.
    if (length > 0xFFFF) {
        throw OutOfRangeException(
            fmt::format("tlv {} value of {} bytes does not fit its length", tlv.getTag(), length));
    }
    out[head + 2] = static_cast<std::uint8_t>(length);
    out[head + 3] = static_cast<std::uint8_t>(length >> 8);
}

std::vector<std::uint8_t> toBytes(const AbstractTLV& tlv) {
    std::vector<std::uint8_t> out;
    appendBytes(tlv, out);
    return out;
}

}  // namespace vestra::tlv

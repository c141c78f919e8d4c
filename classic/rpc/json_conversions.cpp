#include "classic/rpc/json_conversions.hpp"

#include <fmt/format.h>

#include <boost/json/string.hpp>
#include <boost/system/system_error.hpp>

#include "dapi/base64.hpp"
#include "quillon/json_rpc_error.hpp"

namespace vestra {

namespace {

// Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    // A plain char may be signed; unsigned bytes make the range tests work.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // C0 and C1 could start only overlong forms, and F5 upwards only values past U+10FFFF, so none
    // of them counts as a lead byte.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong forms, E0 80 80 for instance, which would decode to 0.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// The private-use characters that stand for single bytes 0x80..0xFF: EF 9E 80 .. EF 9F BF.
constexpr std::uint32_t kByteStandIn = 0xF700;

}  // namespace

boost::json::value bytes_to_base64(const ClassicBytes& bytes) {
    return boost::json::value(dapi::base64_encode(bytes));
}

ClassicBytes base64_to_bytes(const boost::json::value& value) {
    const auto* text = value.if_string();
    if (text == nullptr) throw std::invalid_argument("not a string");
    // A last group of one character holds no whole byte.
    if (text->size() % 4 == 1) throw base64_error();
    // A decoding failure leaves as the same default error as the length test.
    try {
        return dapi::base64_decode(std::string_view(text->data(), text->size()));
    } catch (const dapi::base64_error&) {
        throw base64_error();
    }
}

boost::json::value text_to_json(std::string_view text) {
    // Without a zero byte, find gives npos and substr keeps everything.
    text = text.substr(0, text.find('\0'));
    boost::json::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_sequence(text, i);
        if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // Only bytes from 0x80 up get here, since lower ones are valid alone. Byte 0x98 becomes
        // U+F798, sent as EF 9E 98.
        const std::uint32_t cp = kByteStandIn + static_cast<unsigned char>(text[i]);
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        ++i;
    }
    return boost::json::value(std::move(out));
}

std::string text_from_json(const boost::json::value& value) {
    const auto* json = value.if_string();
    if (json == nullptr) throw std::invalid_argument("not a string");
    std::string_view text(json->data(), json->size());
    text = text.substr(0, text.find('\0'));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // EF 9E 80 .. EF 9F BF: one stand-in character, back to its byte.
        if (c == 0xEF && i + 2 < text.size()) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            const auto c2 = static_cast<unsigned char>(text[i + 2]);
            if ((c1 == 0x9E || c1 == 0x9F) && (c2 & 0xC0) == 0x80) {
                // EF 9E 98 gives 0x80 + 0 + 0x18 = 0x98; 9F adds 0x40, so EF 9F A0 gives 0xE0.
                out.push_back(static_cast<char>(0x80 + ((c1 & 1) << 6) + (c2 & 0x3F)));
                // The loop's own step skips the third byte.
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::int64_t int64_from_json(const boost::json::value& value) {
    // No conversion between kinds: 5.0 is refused, and so is an integer above the int64 range,
    // which parses as uint64.
    if (const auto* number = value.if_int64()) return *number;
    throw std::invalid_argument("not an int64");
}

double double_from_json(const boost::json::value& value) {
    if (const auto* number = value.if_double()) return *number;
    throw std::invalid_argument("not a double");
}

std::int32_t enum_value_of(std::string_view name, std::string_view (*name_of)(std::int32_t),
                           std::int32_t count) {
    for (std::int32_t v = 0; v < count; ++v) {
        const std::string_view candidate = name_of(v);
        // A number without a name gives an empty text, skipped so that an empty input cannot match
        // it.
        if (!candidate.empty() && candidate.size() == name.size() && candidate == name) return v;
    }
    throw boost::system::system_error(json_rpc::make_error_code(json_rpc::error::invalid_params),
                                      fmt::format("invalid enum string value: {}", name));
}

}  // namespace vestra

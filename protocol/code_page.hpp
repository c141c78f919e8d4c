#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vestra {

// Conversions between UTF-8 (the rest of the system), cp1251 (command texts) and cp866 (texts of
// fiscal-document tags). Bytes below 0x80 pass unchanged everywhere. Texts are byte strings.

// Byte by byte through the direct correspondence of the Cyrillic letters and a few signs; any
// other byte at or above 0x80 becomes a blank.
std::string cp1251ToCp866(std::string_view text);
std::string cp866ToCp1251(std::string_view text);

// Never fails. The one cp1251 byte without a character (0x98) becomes a blank.
std::string cp1251ToUtf8(std::string_view text);
std::string cp866ToUtf8(std::string_view text);

// std::nullopt when the text has no cp1251 form: a byte that cannot start a UTF-8 sequence (this
// includes every four-byte character), or, with replacement 0, a character cp1251 lacks. With a
// non-zero replacement, missing characters and a sequence cut off at the end become that byte;
// with replacement 0 a sequence cut off at the end is dropped. An empty text gives an empty
// string, so callers can tell an empty input from a refused one.
std::optional<std::string> utf8ToCp1251(std::string_view text, char replacement = 0);

// utf8ToCp1251 with blank replacement, then cp1251ToCp866; a text without a cp1251 form gives
// the empty text.
std::string utf8ToCp866(std::string_view text);

}  // namespace vestra

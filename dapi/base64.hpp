#pragma once

// Base64 with the standard alphabet, as the documents carry marking codes and fiscal signs.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vestra::dapi {

class base64_error : public std::runtime_error {
  public:
    base64_error() : std::runtime_error("attempt to decode a value not in base64 char set") {}
};

// Decodes six bits per character ('=' counts as a zero digit) into every complete byte, then
// removes one byte from the end for each '=' at the end of the text. Any character outside the
// alphabet and '=' throws base64_error "attempt to decode a value not in base64 char set".
std::vector<std::uint8_t> base64_decode(std::string_view text);

// Padded with '=' to a multiple of four characters.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace vestra::dapi

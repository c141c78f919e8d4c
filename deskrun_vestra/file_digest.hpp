#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Files and digests of the font, update and firmware commands.
namespace deskrun {

// The whole file as bytes. std::invalid_argument "unable o get file size" when it cannot be
// opened or read, or is empty.
std::vector<std::uint8_t> read_file(const std::string& path);

using sha256_digest = std::array<std::uint8_t, 32>;

sha256_digest sha256_of(const std::vector<std::uint8_t>& bytes);

// 64 hex digits, or 95 characters with one blank between the pairs when `spaced`.
std::string digest_to_hex(const sha256_digest& digest, bool lower_case, bool spaced);

}  // namespace deskrun

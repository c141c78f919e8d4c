#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Files and digests of the font, update and firmware commands.
namespace deskrun {

// The whole of a regular file of at most `max_size` bytes. Anything else (a FIFO, a device, a
// folder, a larger file) is refused before a byte of it is read, with std::invalid_argument
// naming the path; "unable o get file size" when it cannot be opened or read, or is empty.
// `check_size`, when given, judges the size first and throws to refuse it.
std::vector<std::uint8_t> read_file(const std::string& path, std::uint64_t max_size,
                                    const std::function<void(std::uint64_t)>& check_size = {});

using sha256_digest = std::array<std::uint8_t, 32>;

sha256_digest sha256_of(const std::vector<std::uint8_t>& bytes);

// 64 hex digits, or 95 characters with one blank between the pairs when `spaced`.
std::string digest_to_hex(const sha256_digest& digest, bool lower_case, bool spaced);

}  // namespace deskrun

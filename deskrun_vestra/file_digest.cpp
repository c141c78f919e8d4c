#include "deskrun_vestra/file_digest.hpp"

#include <mbedtls/sha256.h>

#include <cstdio>
#include <stdexcept>

#include "protocol/hex_text.hpp"

namespace deskrun {

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    bool failed = true;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[65536];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        // A folder opens but cannot be read: that is a failure, not an empty file.
        failed = std::ferror(file) != 0;
        std::fclose(file);
    }
    if (failed || bytes.empty()) throw std::invalid_argument("unable o get file size");
    return bytes;
}

sha256_digest sha256_of(const std::vector<std::uint8_t>& bytes) {
    sha256_digest digest{};
    if (mbedtls_sha256_ret(bytes.data(), bytes.size(), digest.data(), 0) != 0) {
        throw std::runtime_error("sha256 failed");
    }
    return digest;
}

std::string digest_to_hex(const sha256_digest& digest, bool lower_case, bool spaced) {
    return vestra::bytesToHex(digest, lower_case, spaced);
}

}  // namespace deskrun

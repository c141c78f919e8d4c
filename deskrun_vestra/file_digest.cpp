/*
 * Loads a whole file into memory through ClientFileReader, turning its errors into
 * std::invalid_argument, and computes SHA-256 digests of byte vectors and their hex text.
 */
#include "deskrun_vestra/file_digest.hpp"

#include <mbedtls/sha256.h>

#include <stdexcept>

#include "linkwork/client_file_reader.hpp"
#include "protocol/hex_text.hpp"

namespace deskrun {

namespace {

[[noreturn]] void unreadable() { throw std::invalid_argument("unable o get file size"); }

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::uint64_t max_size,
                                    const std::function<void(std::uint64_t)>& check_size) {
    using reason = linkwork::ClientFileError::Reason;
    try {
        linkwork::ClientFileReader file(path, max_size);
        if (file.size() == 0) unreadable();
        if (check_size) check_size(file.size());
        // The size read is the size taken: a file that grows meanwhile is not followed.
        auto bytes = file.read(file.size());
        // A file that shrank after its size was taken gives fewer bytes; it is refused rather than
        // returned in part.
        if (bytes.size() != file.size()) unreadable();
        return bytes;
    } catch (const linkwork::ClientFileError& error) {
        // These two reasons keep the reader's own text; the remaining ones share the general
        // message.
        if (error.reason() == reason::notRegular || error.reason() == reason::tooLarge) {
            throw std::invalid_argument(error.what());
        }
        unreadable();
    }
}

sha256_digest sha256_of(const std::vector<std::uint8_t>& bytes) {
    sha256_digest digest{};
    // The final 0 selects SHA-256; 1 would select SHA-224, which fills only 28 bytes.
    if (mbedtls_sha256_ret(bytes.data(), bytes.size(), digest.data(), 0) != 0) {
        throw std::runtime_error("sha256 failed");
    }
    return digest;
}

std::string digest_to_hex(const sha256_digest& digest, bool lower_case, bool spaced) {
    return vestra::bytesToHex(digest, lower_case, spaced);
}

}  // namespace deskrun

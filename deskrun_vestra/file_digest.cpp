#include "deskrun_vestra/file_digest.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <mbedtls/sha256.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "protocol/hex_text.hpp"

namespace deskrun {

namespace {

[[noreturn]] void unreadable() { throw std::invalid_argument("unable o get file size"); }

// Closes the descriptor on every way out.
class file_descriptor {
  public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::uint64_t max_size,
                                    const std::function<void(std::uint64_t)>& check_size) {
    // Not blocking: opening a FIFO for reading would wait for a writer that may never come.
    const file_descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) unreadable();
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) unreadable();
    if (!S_ISREG(info.st_mode)) throw std::invalid_argument(path + ": not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_size) {
        throw std::invalid_argument(
            fmt::format("{}: file too large: {} bytes, at most {}", path, size, max_size));
    }
    if (size == 0) unreadable();
    if (check_size) check_size(size);
    // The size read is the size taken: a file that grows meanwhile is not followed.
    std::vector<std::uint8_t> bytes(size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) unreadable();
        done += static_cast<std::size_t>(n);
    }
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

#include "classic/regular_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "protocol/exceptions.hpp"

namespace vestra {

std::optional<RegularFile> RegularFile::open(const std::string& path, std::uint64_t maxSize,
                                             std::string_view property, std::string_view kind) {
    // Non-blocking, so that opening a FIFO returns at once; fstat then tells what it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    RegularFile file(fd, 0);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        throw OutOfRangeException(fmt::format("{}: {} is not a regular file", property, path));
    }
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    if (file.size_ > maxSize) {
        throw OutOfRangeException(fmt::format("{}: {} has {} bytes, more than a {} may have ({})",
                                              property, path, file.size_, kind, maxSize));
    }
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::uint8_t> RegularFile::read(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    // A read that gives nothing or fails ends the loop; only an interrupted one is retried.
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace vestra

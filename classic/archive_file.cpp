#include "classic/archive_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

[[noreturn]] void fail(const std::string& path, std::string_view reason) {
    throw BadCommandResultException(
        result::kUnknownError, fmt::format("unable to write archive file {}: {}", path, reason));
}

[[noreturn]] void failErrno(const std::string& path, int error) {
    fail(path, std::system_category().message(error));
}

// Writes everything, resuming after interruptions and short writes; the errno of a failure, or 0.
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A regular file that takes nothing is full; no loop spins on it.
        if (n == 0) return ENOSPC;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

void writeArchiveFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) failErrno(path, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        failErrno(path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(path, "not a regular file");
    }
    int error = writeAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        failErrno(path, error);
    }
}

}  // namespace vestra

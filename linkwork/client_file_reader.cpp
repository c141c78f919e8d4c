#include "linkwork/client_file_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace linkwork {

ClientFileReader::ClientFileReader(const std::string& path, std::uint64_t maxSize) : path_(path) {
    using Reason = ClientFileError::Reason;
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer that may never come.
    // O_NOCTTY: a terminal opened by a session leader without one would become its controlling
    // terminal, and the terminal's hang-up would then end the process.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw ClientFileError(Reason::cannotOpen, path, errno);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        throw ClientFileError(Reason::cannotOpen, path, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw ClientFileError(Reason::notRegular, path, 0);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    if (size_ > maxSize) {
        ::close(fd_);
        throw ClientFileError(Reason::tooLarge, path, 0, size_, maxSize);
    }
}

ClientFileReader::ClientFileReader(ClientFileReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ClientFileReader::~ClientFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::uint8_t> ClientFileReader::read(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes.data() + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ClientFileError(ClientFileError::Reason::cannotRead, path_, errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace linkwork

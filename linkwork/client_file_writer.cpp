#include "linkwork/client_file_writer.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <streambuf>
#include <utility>
#include <vector>

namespace linkwork {

// Gathers small writes (a table file is written a line at a time) into whole blocks.
class ClientFileWriter::Buffer final : public std::streambuf {
  public:
    explicit Buffer(int fd) : fd_(fd), space_(kSize) { reset(); }

    // The system's error of the first failed write, 0 while none failed.
    int error() const { return error_; }
    // The file is closed: later writes fail rather than reach a descriptor reused meanwhile.
    void detach() { fd_ = -1; }

  protected:
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    int sync() override { return drain() ? 0 : -1; }

  private:
    static constexpr std::size_t kSize = 64 * 1024;

    void reset() { setp(space_.data(), space_.data() + space_.size()); }

    bool drain() {
        if (error_ == 0 && fd_ < 0) error_ = EBADF;
        if (error_ != 0) return false;
        for (const char* at = pbase(); at < pptr();) {
            const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error_ = errno;
            // A regular file that takes nothing is full; no loop spins on it.
            if (n == 0) error_ = ENOSPC;
            if (error_ != 0) return false;
            at += n;
        }
        reset();
        return true;
    }

    int fd_;
    std::vector<char> space_;
    int error_ = 0;
};

ClientFileWriter::ClientFileWriter(const std::string& target) : target_(target) {
    using Reason = ClientFileError::Reason;
    if (target.empty()) throw ClientFileError(Reason::cannotCreate, target, ENOENT);
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw ClientFileError(Reason::cannotCreate, target, EISDIR);
        if (!S_ISREG(info.st_mode)) throw ClientFileError(Reason::notRegular, target, 0);
    } else if (errno != ENOENT) {
        throw ClientFileError(Reason::cannotCreate, target, errno);
    }
    // Beside the target, so that the rename stays within one file system; mkostemp creates it
    // exclusively with mode 0600.
    std::string name = target + ".XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw ClientFileError(Reason::cannotCreate, target, errno);
    temporary_ = std::move(name);
    buffer_ = std::make_unique<Buffer>(fd_);
    stream_.rdbuf(buffer_.get());
}

ClientFileWriter::~ClientFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void ClientFileWriter::write(std::string_view bytes) {
    // After a commit or a failure there is no file to write to.
    if (fd_ < 0) fail(EBADF);
    stream_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream_) fail(buffer_->error() != 0 ? buffer_->error() : EIO);
}

void ClientFileWriter::write(std::span<const std::uint8_t> bytes) {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ClientFileWriter::commit() {
    if (fd_ < 0) fail(EBADF);
    stream_.flush();
    if (!stream_) fail(buffer_->error() != 0 ? buffer_->error() : EIO);
    // On disk before it takes the target's name: a crash then leaves the old file or the new
    // one, never an empty one.
    if (::fsync(fd_) != 0) fail(errno);
    buffer_->detach();
    const int closing = ::close(std::exchange(fd_, -1));
    if (closing != 0) fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    temporary_.clear();
}

void ClientFileWriter::fail(int error) {
    buffer_->detach();
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    throw ClientFileError(ClientFileError::Reason::cannotWrite, target_, error);
}

}  // namespace linkwork

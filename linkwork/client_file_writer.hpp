#pragma once

// A file that a client names by path as the place to write (a table file, an archive, a
// firmware image), written one way for every writer: into a new file beside the target, mode
// 0600 from its creation, renamed over the target only once it is complete and closed. Until
// then the target keeps its contents; a writer that fails or is dropped removes its new file.
// A target that exists must be a regular file (a link to one is replaced, not followed): a
// FIFO, a device or a terminal is refused before anything is opened, so nothing waits on it.

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "linkwork/client_file_error.hpp"

namespace linkwork {

class ClientFileWriter {
  public:
    // Makes the new file. Throws ClientFileError: notRegular for a target that is neither a
    // regular file nor absent, cannotCreate with the system's error otherwise (a folder as the
    // target is EISDIR, an empty path ENOENT).
    explicit ClientFileWriter(const std::string& target);
    ClientFileWriter(const ClientFileWriter&) = delete;
    ClientFileWriter& operator=(const ClientFileWriter&) = delete;
    // Without commit: the new file is removed and the target stays as it was.
    ~ClientFileWriter();

    const std::string& target() const { return target_; }
    // Appends the bytes; a failed write, or one after the commit or a failure, throws
    // ClientFileError cannotWrite.
    void write(std::string_view bytes);
    void write(std::span<const std::uint8_t> bytes);
    // The same file as a stream, for writers that take one; a failure on it is reported by
    // commit.
    std::ostream& stream() { return stream_; }
    // Writes out what is buffered, makes it durable, closes the new file and renames it over the
    // target. Any failure throws ClientFileError cannotWrite, removes the new file and leaves the
    // target as it was.
    void commit();

  private:
    class Buffer;

    [[noreturn]] void fail(int error);

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_{nullptr};
};

}  // namespace linkwork

#pragma once

// A file that a client names by path (a font, a picture, a table file, an update), opened one
// way for every reader: without waiting, without taking a terminal as the controlling terminal,
// and only when it is a regular file of a size its format allows. A FIFO without a writer, a
// device, a terminal or a folder is refused at once, before a byte is read, so no path can block
// the caller, make it read without end, or hang it up with its terminal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "linkwork/client_file_error.hpp"

namespace linkwork {

class ClientFileReader {
  public:
    // Opens `path` for reading. Throws ClientFileError: cannotOpen (with the system's error),
    // notRegular, or tooLarge when the file has more than `maxSize` bytes.
    ClientFileReader(const std::string& path, std::uint64_t maxSize);
    ClientFileReader(ClientFileReader&& other) noexcept;
    ClientFileReader& operator=(ClientFileReader&&) = delete;
    ClientFileReader(const ClientFileReader&) = delete;
    ClientFileReader& operator=(const ClientFileReader&) = delete;
    ~ClientFileReader();

    const std::string& path() const { return path_; }
    // The size the file had when it was checked.
    std::uint64_t size() const { return size_; }
    // The open file that was checked, for a reader that takes a descriptor; it stays ours.
    int descriptor() const { return fd_; }
    // The next `count` bytes, fewer only when the file ends first. A failed read throws
    // ClientFileError cannotRead.
    std::vector<std::uint8_t> read(std::size_t count);

  private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace linkwork

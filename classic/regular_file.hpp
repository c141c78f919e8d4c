#pragma once

// A file that a client names by path (a font, a picture), opened for reading only when it is a
// regular file of a size its format allows. The open never waits: a FIFO without a writer, a
// device or a directory is refused at once, before a byte is read, so no path can block the
// caller or make it read without end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestra {

class RegularFile {
  public:
    // None when the path cannot be opened at all (missing, no permission). Anything but a regular
    // file, or one larger than `maxSize`, throws OutOfRangeException (-9) whose text names the
    // property, the path and the reason; `kind` says what the file should have been.
    static std::optional<RegularFile> open(const std::string& path, std::uint64_t maxSize,
                                           std::string_view property, std::string_view kind);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    std::uint64_t size() const { return size_; }
    // The next `count` bytes; fewer only when the file ends (or fails) first.
    std::vector<std::uint8_t> read(std::size_t count);

  private:
    RegularFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    int fd_;
    std::uint64_t size_;
};

}  // namespace vestra

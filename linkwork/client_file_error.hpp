#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace linkwork {

// Why a file that a client names by path could not be read or written. Its text names the path
// and the reason: "<path>: not a regular file", "<path>: cannot open: <system's reason>", ...
class ClientFileError : public std::runtime_error {
  public:
    enum class Reason {
        cannotOpen,    // the path cannot be opened for reading (missing, no permission, ...)
        notRegular,    // a FIFO, a device, a folder: anything but a regular file
        tooLarge,      // larger than what the file's format allows
        cannotRead,    // a read failed
        cannotCreate,  // the new file beside the target cannot be made
        cannotWrite,   // a write, the close or the rename over the target failed
    };

    // `error` is the system's error number behind the failure, 0 for none; `size` and `limit`
    // are the file's size and the bound it broke (tooLarge only).
    ClientFileError(Reason reason, const std::string& path, int error, std::uint64_t size = 0,
                    std::uint64_t limit = 0);

    Reason reason() const { return reason_; }
    int error() const { return error_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t limit() const { return limit_; }
    // The reason without the path and the step: the system's text where the system refused,
    // else "not a regular file" or "file too large: <size> bytes, at most <limit>".
    std::string cause() const;

  private:
    Reason reason_;
    int error_;
    std::uint64_t size_;
    std::uint64_t limit_;
};

}  // namespace linkwork

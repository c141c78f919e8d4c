/*
 * Words a client file failure once, at construction, as path, failed step and cause, and keeps the
 * raw values so the cause can be worded again on its own.
 */
#include "linkwork/client_file_error.hpp"

#include <fmt/format.h>

#include <system_error>

namespace linkwork {
namespace {

// `error` counts only for reasons other than notRegular and tooLarge; `size` and `limit` only for
// tooLarge.
std::string causeText(ClientFileError::Reason reason, int error, std::uint64_t size,
                      std::uint64_t limit) {
    if (reason == ClientFileError::Reason::notRegular) return "not a regular file";
    if (reason == ClientFileError::Reason::tooLarge) {
        return fmt::format("file too large: {} bytes, at most {}", size, limit);
    }
    return std::system_category().message(error);
}

// notRegular and tooLarge get an empty step, so path "a" gives "a: not a regular file".
const char* stepText(ClientFileError::Reason reason) {
    switch (reason) {
        case ClientFileError::Reason::cannotOpen:
            return "cannot open: ";
        case ClientFileError::Reason::cannotRead:
            return "cannot read: ";
        case ClientFileError::Reason::cannotCreate:
            return "cannot create: ";
        case ClientFileError::Reason::cannotWrite:
            return "cannot write: ";
        default:
            return "";
    }
}

}  // namespace

// The base is initialised before the members, so the message must be built from the parameters.
ClientFileError::ClientFileError(Reason reason, const std::string& path, int error,
                                 std::uint64_t size, std::uint64_t limit)
    : std::runtime_error(path + ": " + stepText(reason) + causeText(reason, error, size, limit)),
      reason_(reason),
      error_(error),
      size_(size),
      limit_(limit) {}

std::string ClientFileError::cause() const { return causeText(reason_, error_, size_, limit_); }

}  // namespace linkwork

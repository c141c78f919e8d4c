/*
 * Opens a file named by a property and sorts the ways this can fail. A path to something irregular
 * or oversized becomes an exception with its own message, while any other ClientFileError becomes
 * an empty result.
 */
#include "classic/property_file.hpp"

#include <fmt/format.h>

#include "protocol/exceptions.hpp"

namespace vestra {

std::optional<linkwork::ClientFileReader> openPropertyFile(const std::string& path,
                                                           std::uint64_t maxSize,
                                                           std::string_view property,
                                                           std::string_view kind) {
    using Reason = linkwork::ClientFileError::Reason;
    // Only ClientFileError is translated; another exception type passes through to the caller.
    try {
        return linkwork::ClientFileReader(path, maxSize);
    } catch (const linkwork::ClientFileError& error) {
        if (error.reason() == Reason::notRegular) {
            throw OutOfRangeException(fmt::format("{}: {} is not a regular file", property, path));
        }
        if (error.reason() == Reason::tooLarge) {
            throw OutOfRangeException(
                fmt::format("{}: {} has {} bytes, more than a {} may have ({})", property, path,
                            error.size(), kind, maxSize));
        }
        return std::nullopt;
    }
}

}  // namespace vestra

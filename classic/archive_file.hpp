#pragma once

// The archive file a client names by a path on the machine that runs the driver.

#include <cstdint>
#include <span>
#include <string>

namespace vestra {

// Creates or truncates the file and writes the bytes whole. A path that cannot be opened, is no
// regular file, or whose write or close fails throws BadCommandResultException -8 naming the
// path and the system's reason; a file left incomplete is removed. The open never waits on a
// FIFO without a reader.
void writeArchiveFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vestra

#pragma once

// The archive file a client names by a path on the machine that runs the driver.

#include <cstdint>
#include <span>
#include <string>

namespace vestra {

// Writes the bytes whole into a new file (mode 0600) that then replaces the one at `path`. A
// path that cannot be created, is no regular file, or whose write, close or rename fails throws
// BadCommandResultException -8 naming the path and the system's reason; the file at the path is
// then as it was. A FIFO or a device at the path is refused, never waited on.
void writeArchiveFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vestra

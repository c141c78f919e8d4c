#pragma once

#include <string>

namespace linkwork {

// What the log start banner tells about the machine.
struct SystemInfo {
    std::string osName;     // "Linux"
    std::string osVersion;  // the kernel release
    std::string arch;       // "x86_64", "aarch64"...
    unsigned cpuCount = 0;  // 0 when unknown
};

SystemInfo getSystemInfo();

}  // namespace linkwork

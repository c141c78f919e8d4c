#include "linkwork/serial_port_list.hpp"

#include <algorithm>
#include <system_error>

namespace linkwork {

std::vector<std::string> listSerialPorts() { return listSerialPorts("/sys/class/tty"); }

std::vector<std::string> listSerialPorts(const std::filesystem::path& ttyClassDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code ec;
    fs::directory_iterator it(ttyClassDir, ec);
    if (ec) return ports;
    const fs::directory_iterator end;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        // Virtual terminals and pseudo-terminals have no backing device; real UARTs,
        // USB adapters and modems do.
        std::error_code linkEc;
        if (!fs::exists(fs::symlink_status(it->path() / "device", linkEc))) continue;
        ports.push_back("/dev/" + it->path().filename().string());
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

}  // namespace linkwork

/*
 * Collects the machine facts from uname and the thread library; when uname fails, osVersion stays
 * empty while osName and arch read "unknown".
 */
#include <sys/utsname.h>

#include <thread>

#include "linkwork/system_info.hpp"

namespace linkwork {

SystemInfo getSystemInfo() {
    SystemInfo info;
    struct utsname names {};
    if (::uname(&names) == 0) {
        info.osName = names.sysname;
        info.osVersion = names.release;
        info.arch = names.machine;
    } else {
        info.osName = "unknown";
        info.arch = "unknown";
    }
    info.cpuCount = std::thread::hardware_concurrency();
    return info;
}

}  // namespace linkwork

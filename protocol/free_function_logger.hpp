#pragma once

#include <memory>
#include <string_view>

namespace spdlog {
class logger;
}

namespace vestra {

// The logger of a free function, named after it. Callers keep it in a function-local static
// and call applyFreeFunctionLevel on every call, so the 0x10 switch decides at once whether
// anything (error lines included) is written.
std::shared_ptr<spdlog::logger> makeFreeFunctionLogger(std::string_view name);
void applyFreeFunctionLevel(spdlog::logger& logger);

}  // namespace vestra

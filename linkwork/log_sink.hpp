#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "linkwork/log_config.hpp"

namespace spdlog::sinks {
class sink;
template <typename Mutex>
class dist_sink;
}  // namespace spdlog::sinks

namespace linkwork {

using DistSink = spdlog::sinks::dist_sink<std::mutex>;

// A colour console sink on standard error, colours chosen automatically.
std::shared_ptr<spdlog::sinks::sink> makeConsoleSink();

// The one output sink for a configuration: console, null, plain file or rotating file. A file
// that cannot be opened falls back to the console and sets the fallback mark.
std::shared_ptr<spdlog::sinks::sink> makeSink(const LogConfig& config);

// The process-wide distributing sink; built on first use from getLogConfig.
const std::shared_ptr<DistSink>& getDistSink();

// Whether makeSink had to fall back to the console.
bool logFileFallback();

// What getDistSink's configuration could not use, for the start banner.
std::vector<std::string> logSetupProblems();

}  // namespace linkwork

#pragma once

#include <cstddef>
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

// The size of a log file's write buffer.
inline constexpr std::size_t kFileBufferSize = 64 * 1024;

// A colour console sink on standard error, colours chosen automatically.
std::shared_ptr<spdlog::sinks::sink> makeConsoleSink();

// The one output sink for a configuration: console, null, plain file or rotating file. A file
// that cannot be opened falls back to the console and sets the fallback mark. A file's lines are
// buffered; a warning or worse, the first line a second after the last write-out, a flush and
// the sink's end write them out.
std::shared_ptr<spdlog::sinks::sink> makeSink(const LogConfig& config);

// The process-wide distributing sink; built on first use from getLogConfig.
const std::shared_ptr<DistSink>& getDistSink();

// Whether makeSink had to fall back to the console.
bool logFileFallback();

// What getDistSink's configuration could not use, for the start banner.
std::vector<std::string> logSetupProblems();

}  // namespace linkwork

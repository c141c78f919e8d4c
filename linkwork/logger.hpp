#pragma once

#include <spdlog/logger.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "linkwork/log_sink.hpp"

namespace linkwork {

inline constexpr std::size_t kLoggerNameWidth = 32;
inline constexpr const char* kLogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%t] [%n] %^[%L] %v%$";

// A name longer than `width` becomes its first width-1 bytes and the byte 0x85.
std::string fitLoggerName(std::string_view name, std::size_t width = kLoggerNameWidth);

// "<className>_0x<address>", the name of an object's own logger.
std::string objectLoggerName(std::string_view className, const void* object);

// A new logger over the shared output, named `name` fitted and padded to 32 columns. Loggers
// are never registered: each call makes a new one, at info level. The first call in the
// process sets up the output and writes the start banner.
std::shared_ptr<spdlog::logger> getLogger(std::string_view name);

// The formatter of every log line written out: kLogPattern in local time (LogLineFormatter).
std::unique_ptr<spdlog::formatter> makeLogFormatter();

// Writes the start banner once per process, through `dist`.
void logStart(const std::shared_ptr<DistSink>& dist);

}  // namespace linkwork

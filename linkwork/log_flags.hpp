#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace linkwork {

// Switches of the VESTRA_LOG_FLAGS word.
inline constexpr std::uint64_t kLogIoTrace = 0x01;        // hex trace of transport traffic
inline constexpr std::uint64_t kLogIoPerTransfer = 0x02;  // one trace line per transfer
inline constexpr std::uint64_t kLogProtocolDebug = 0x04;  // protocol debug, one line per command
inline constexpr std::uint64_t kLogCommandStats = 0x08;   // statistics, only with kLogProtocolDebug
inline constexpr std::uint64_t kLogFreeFunctions = 0x10;  // debug loggers of free functions
inline constexpr std::uint64_t kLogAllFlags = UINT64_MAX;

// The switch word from a VESTRA_LOG_FLAGS value; empty when the value is not a usable number.
std::optional<std::uint64_t> parseLogFlags(std::string_view text);

// Reads VESTRA_LOG_FLAGS once per process: unset gives every bit; a bad value is reported
// through the logger "getLogFlags" and also gives every bit.
std::uint64_t getLogFlags();

// The transport library's switch word, computed on first use and kept.
std::uint64_t logFlags();

// Level for a free function's logger: debug with kLogFreeFunctions, otherwise off.
bool freeFunctionLogging();

}  // namespace linkwork

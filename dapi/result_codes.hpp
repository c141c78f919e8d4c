#pragma once

#include <cstdint>

namespace vestra::dapi {

// Result codes of the interface functions (the C header names them too).
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNoSuchPath = 1;
inline constexpr std::int32_t kBadInput = 2;
inline constexpr std::int32_t kBadState = 3;
inline constexpr std::int32_t kBadCommandIndex = 4;
inline constexpr std::int32_t kBufferTooSmall = 5;
inline constexpr std::int32_t kCommandFailed = 8;
inline constexpr std::int32_t kNotImplemented = 9;
inline constexpr std::int32_t kException = 4096;

// The Russian text of a result code; codes without a text of their own get the default text.
const char* dapi_error_message(std::int64_t code);

}  // namespace vestra::dapi

#pragma once

#include <cstdint>

namespace vestra {

// Who made a result code: the device, as the result byte of its answer, or the driver itself (a
// request refused before it went out, such as one longer than the frame; no answer; an answer it
// could not read). Only the device can describe the codes it made.
enum class ResultMaker : std::uint8_t { driver, device };

// A command's result code and who made it.
struct CommandResult {
    std::int32_t code = -1;
    ResultMaker maker = ResultMaker::driver;

    bool operator==(const CommandResult&) const = default;
};

}  // namespace vestra

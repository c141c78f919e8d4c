#pragma once

#include <cstdint>
#include <string_view>

namespace linkwork {

enum class StopBits : std::int32_t { OneStop = 1, TwoStop = 2, OneAndHalfStop = 3 };

// There is no enumerator with the value 1.
enum class Parity : std::int32_t {
    NoParity = 0,
    EvenParity = 2,
    OddParity = 3,
    SpaceParity = 4,
    MarkParity = 5
};

enum class FlowControl : std::int32_t {
    NoFlowControl = 0,
    HardwareControl = 1,
    SoftwareControl = 2
};

// Each enumerator's own name; "Unknown" for any other value.
std::string_view stopBitsName(StopBits value);
std::string_view parityName(Parity value);
std::string_view flowControlName(FlowControl value);

}  // namespace linkwork

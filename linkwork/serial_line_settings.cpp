/*
 * Turns line settings into fixed text through one switch per enumeration, with a shared fallback
 * for values outside it. The views point at string literals, so they stay valid for the whole run
 * and callers need not copy them.
 */
#include "linkwork/serial_line_settings.hpp"

namespace linkwork {

namespace {

constexpr std::string_view kUnknown = "Unknown";

}  // namespace

std::string_view stopBitsName(StopBits value) {
    switch (value) {
        case StopBits::OneStop:
            return "OneStop";
        case StopBits::TwoStop:
            return "TwoStop";
        case StopBits::OneAndHalfStop:
            return "OneAndHalfStop";
    }
    // Reached when an integer cast to the enumeration matches no case, such as 0. The switch has
    // no default, which lets a compiler warn about an enumerator left out.
    return kUnknown;
}

std::string_view parityName(Parity value) {
    switch (value) {
        case Parity::NoParity:
            return "NoParity";
        case Parity::EvenParity:
            return "EvenParity";
        case Parity::OddParity:
            return "OddParity";
        case Parity::SpaceParity:
            return "SpaceParity";
        case Parity::MarkParity:
            return "MarkParity";
    }
    return kUnknown;
}

std::string_view flowControlName(FlowControl value) {
    switch (value) {
        case FlowControl::NoFlowControl:
            return "NoFlowControl";
        case FlowControl::HardwareControl:
            return "HardwareControl";
        case FlowControl::SoftwareControl:
            return "SoftwareControl";
    }
    return kUnknown;
}

}  // namespace linkwork

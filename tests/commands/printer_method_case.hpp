#pragma once

// The printing and graphics families' rows for the shared method checks: what their answers
// hold and what the simulated printer must show afterwards. The printing test runs the rows of
// both families.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/sim/device_state.hpp"

namespace vestra::test {

using family::Bytes;
using family::concat;
using family::MethodCase;

// The request of a password command with the facade's default password 1.
inline Bytes request(std::uint8_t code, const Bytes& after = {}) {
    return concat({code, 1, 0, 0, 0}, after);
}

// An accepted answer names the operator of the default password, the first.
inline family::Outcome outcome(const BaseOperatorNumberResponse& r) {
    return {r.error, r.code, r.operatorNumber == 0,
            [op = r.operatorNumber](const sim::DeviceState&) { EXPECT_EQ(op, 1); }};
}
inline family::Outcome outcome(const PrintDocumentHeaderCommand::Fields& r) {
    return {r.error, r.code, r.operatorNumber == 0 && r.documentNumber == 0,
            [op = r.operatorNumber, number = r.documentNumber](const sim::DeviceState& s) {
                EXPECT_EQ(op, 1);
                EXPECT_EQ(number, s.lastDocumentNumber);
            }};
}

// The one thing the simulated printer printed ("" for nothing), and what else the command must
// have left in the device's buffers.
inline family::StateCheck printed(std::string event,
                                  std::function<bool(const sim::DeviceState&)> buffers = {}) {
    return [event = std::move(event), buffers = std::move(buffers)](const sim::DeviceState& s) {
        if (event.empty()) {
            EXPECT_TRUE(s.printerEvents.empty());
        } else {
            EXPECT_EQ(s.printerEvents, std::vector<std::string>{event});
        }
        if (buffers) {
            EXPECT_TRUE(buffers(s));
        }
    };
}

const std::vector<MethodCase>& graphicsMethodCases();

}  // namespace vestra::test

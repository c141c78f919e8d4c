#pragma once

// One facade method of the printing and graphics families as a table row: how to call it, the
// request it must send, and what the simulated printer must show afterwards. The printing test
// runs every row of both families through the same checks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "tests/sim/device_state.hpp"

namespace vestra::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The request of a password command with the facade's default password 1.
inline Bytes request(std::uint8_t code, const Bytes& after = {}) {
    return concat({code, 1, 0, 0, 0}, after);
}

struct Outcome {
    std::int32_t error;
    std::uint16_t code;
    std::uint8_t operatorNumber;
    std::uint16_t documentNumber;  // of the document header; 0 for the others
};

inline Outcome outcome(const BaseOperatorNumberResponse& r) {
    return {r.error, r.code, r.operatorNumber, 0};
}
inline Outcome outcome(const PrintDocumentHeaderCommand::Fields& r) {
    return {r.error, r.code, r.operatorNumber, r.documentNumber};
}

struct MethodCase {
    const char* name;
    std::uint8_t code;
    std::function<Outcome(NativeFiscalPrinter&)> call;
    Bytes raw;          // the request inside the frame
    std::string event;  // what the simulated printer did; empty: nothing printed
    std::size_t fieldBytes;
    // What the command left in the device's buffers; empty: nothing to check.
    std::function<bool(const sim::DeviceState&)> effect = {};
};

const std::vector<MethodCase>& graphicsMethodCases();

}  // namespace vestra::test

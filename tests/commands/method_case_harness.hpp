#pragma once

// The harness shared by the command-family tests: a facade method as a table row, the outcome
// it left, and the parameterisation that runs every row over both protocols.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "protocol/byte_stream.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"

namespace vestra::test::family {

using Bytes = std::vector<std::uint8_t>;

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads a hand-made answer (result byte first) the way the command's own reader does.
template <class R>
R readAnswer(Bytes answer, std::uint16_t expected) {
    ByteStream stream(answer);
    stream.setReadPosition(0);
    R response;
    R::fillFields(stream, expected, response);
    return response;
}

struct Outcome {
    std::int32_t error;
    std::uint16_t code;
    bool fieldsAtDefaults;
};

struct MethodCase {
    const char* name;
    std::uint16_t code;
    std::size_t fieldBytes;  // answer bytes after the result byte for a full answer
    std::function<Outcome(NativeFiscalPrinter&)> call;
    Bytes raw = {};  // the request inside the frame; empty: checked elsewhere
};

// Without this gtest would list a case as the raw bytes of its std::function.
inline void PrintTo(const MethodCase& m, std::ostream* os) { *os << m.name; }

template <class R>
Outcome outcome(const R& r, bool fieldsAtDefaults) {
    return {r.error, r.code, fieldsAtDefaults};
}

inline const auto kProtocols = testing::Values(sim::Protocol::V1, sim::Protocol::V2);

template <class Case>
std::string caseName(const testing::TestParamInfo<std::tuple<sim::Protocol, Case>>& info) {
    return std::string(protocolLabel(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

// For the instantiations that pair a protocol with any case type.
inline constexpr auto protocolCaseName = [](const auto& info) { return caseName(info); };

// The methods whose full answer has a fixed length, for the short-answer checks.
template <class Case>
std::vector<Case> fixedLayoutMethods(const std::vector<Case>& methods) {
    std::vector<Case> result;
    for (const Case& m : methods) {
        if (m.fieldBytes > 0) result.push_back(m);
    }
    return result;
}

// The checks every facade method of a family goes through, over both protocols. A family
// instantiates them with its table of cases:
//   INSTANTIATE_TEST_SUITE_P(Marking, FamilyMethod,
//                            testing::Combine(kProtocols, testing::ValuesIn(kMethods)),
//                            protocolCaseName);
// FamilyMethod: the request bytes (rows with `raw`), a non-zero result leaving the fields at
// their defaults, a disconnected facade answering -1 unsent. FamilyFixedLayout (rows of
// fixedLayoutMethods): an answer one byte short of its layout throws -9 and the link stays
// usable.
class FamilyMethod : public testing::TestWithParam<std::tuple<sim::Protocol, MethodCase>> {
  protected:
    const MethodCase& method() const { return std::get<1>(GetParam()); }
    FacadeBench bench{std::get<0>(GetParam())};
};

using FamilyFixedLayout = FamilyMethod;

// Arguments that cannot travel as given: refused with -9 (as the answer's error, or thrown
// before the command is built) and nothing reaches the device.
struct RefusalCase {
    const char* name;
    std::function<std::int32_t(NativeFiscalPrinter&)> call;  // the answer's error
};

inline void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class FamilyRefusal : public testing::TestWithParam<RefusalCase> {};

inline constexpr auto refusalName = [](const testing::TestParamInfo<RefusalCase>& info) {
    return std::string(info.param.name);
};

}  // namespace vestra::test::family

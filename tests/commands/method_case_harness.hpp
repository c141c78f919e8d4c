#pragma once

// The harness shared by the command-family tests: a facade method as a table row, the outcome
// it left, what the rows of a family share, and the parameterisation that runs every row over
// both protocols.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "protocol/byte_stream.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"
#include "tests/sim/device_state.hpp"
#include "tests/support/local_time.hpp"

namespace vestra::test::family {

using Bytes = std::vector<std::uint8_t>;

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using vestra::test::localTime;

// Reads a hand-made answer (result byte first) the way the command's own reader does.
template <class R>
R readAnswer(Bytes answer, std::uint16_t expected) {
    ByteStream stream(answer);
    stream.setReadPosition(0);
    R response;
    R::fillFields(stream, expected, response);
    return response;
}

// Checks against the simulated device's state after a call.
using StateCheck = std::function<void(const sim::DeviceState&)>;

// A command with a one-byte code, the operator password and a second password 0xA1B2C3D4
// after it: the trace masks both passwords, and the second travels as the device reads it.
void expectBothPasswordsMasked(const BaseCommand& command);

struct Outcome {
    std::int32_t error;
    std::uint16_t code;
    bool fieldsAtDefaults;
    // What the fields of an accepted answer must hold; empty: nothing beyond the result.
    StateCheck accepted = {};
};

// Field bytes the device sends along with a refusal; none may reach the response.
inline constexpr std::size_t kJunkBytes = 200;

// What every row of a family shares: the device the bench starts from, how it refuses, and how
// the short-answer check proves the link still usable.
struct DeviceSetup {
    sim::DeviceState state = {};
    // A refusal: the result, and field bytes no response may read.
    sim::Answer refusal{0x37, Bytes(kJunkBytes, 0xAA)};
    // The byte that fills the answers of the short-answer check.
    std::uint8_t filler = 1;
    // After the short answer the call must succeed again: answered by the full layout of filler
    // bytes, or, with `deviceAnswers`, by the device itself once `beforeDeviceAnswer` (if any)
    // has changed its state.
    bool deviceAnswers = false;
    std::function<void(sim::DeviceState&)> beforeDeviceAnswer = {};
};

struct MethodCase {
    const char* name;
    std::uint16_t code;      // the simulator's key: the command code, or sim::serviceKey(sub-code)
    std::size_t fieldBytes;  // answer bytes after the result byte for a full answer
    std::function<Outcome(NativeFiscalPrinter&)> call;
    Bytes raw = {};  // the request inside the frame; empty: checked elsewhere
    // What an accepted call left in the device (FamilyAccepted); empty: nothing to check.
    StateCheck effect = {};
    // What a one-byte-short answer fails with: -9, or -11 where the last field is a text.
    std::int32_t shortError = -9;
    std::shared_ptr<const DeviceSetup> setup = {};  // see withSetup; empty: a default device
};

// Without this gtest would list a case as the raw bytes of its std::function.
inline void PrintTo(const MethodCase& m, std::ostream* os) { *os << m.name; }

// A family's rows, each run against the device and refusal of `setup`.
inline std::vector<MethodCase> withSetup(std::vector<MethodCase> rows, DeviceSetup setup) {
    const auto shared = std::make_shared<const DeviceSetup>(std::move(setup));
    for (MethodCase& row : rows) row.setup = shared;
    return rows;
}

inline const DeviceSetup& setupOf(const std::shared_ptr<const DeviceSetup>& setup) {
    static const DeviceSetup plain;
    return setup ? *setup : plain;
}

// The code a response carries: a service command (FE and its sub-code) answers as FE.
inline std::uint16_t answeredCode(std::uint16_t key) { return (key >> 8) == 0xFE ? 0xFE : key; }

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

// For the instantiations over the protocols alone.
inline constexpr auto protocolName = [](const testing::TestParamInfo<sim::Protocol>& info) {
    return std::string(protocolLabel(info.param));
};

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
// instantiates them with its tables of cases, a line a check (see the macros at the end):
//   VESTRA_FAMILY_METHODS(Marking, kMethods);
//   VESTRA_FAMILY_REFUSALS(Marking, kRefusals);
// FamilyMethod: a non-zero result leaving the fields at their defaults, a disconnected facade
// answering -1 unsent. FamilyRequest (rows of requestCases, or a family's own request table):
// the exact request bytes. FamilyAccepted: the exact request bytes, the device's own answer
// accepted, and what the call left in the device. FamilyFixedLayout (rows of
// fixedLayoutMethods): an answer one byte short of its layout fails and the link stays usable.
// FamilyRefusal (below): arguments refused before anything is sent.
class FamilyMethod : public testing::TestWithParam<std::tuple<sim::Protocol, MethodCase>> {
  protected:
    const MethodCase& method() const { return std::get<1>(GetParam()); }
    const DeviceSetup& deviceSetup() const { return setupOf(method().setup); }
    FacadeBench bench{std::get<0>(GetParam()), deviceSetup().state};
};

using FamilyFixedLayout = FamilyMethod;
using FamilyAccepted = FamilyMethod;

inline sim::DeviceState defaultDevice() { return {}; }

// The fixture of a family's end-to-end tests: a facade on a simulated device over the protocol
// of the test's parameter, the device starting from State().
template <sim::DeviceState (*State)() = defaultDevice>
class OnDevice : public testing::TestWithParam<sim::Protocol> {
  protected:
    // Answers every request with this key with result 0 and these fields, until cleared.
    void answer(std::uint16_t key, const Bytes& fields) {
        bench.device.overrideAnswer(key, sim::Answer{0, fields});
    }

    FacadeBench bench{GetParam(), State()};
    NativeFiscalPrinter& printer = *bench.printer;
};

// One call and the request it must send, for methods whose request varies with the
// arguments; FamilyRequest checks each over both protocols.
struct RequestCase {
    const char* name;
    std::function<void(NativeFiscalPrinter&)> call;
    Bytes raw;  // the request inside the frame
    // The device it is sent to; empty: a default one.
    std::shared_ptr<const DeviceSetup> setup = {};
};

inline void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class FamilyRequest : public testing::TestWithParam<std::tuple<sim::Protocol, RequestCase>> {};

// The request checks of the method rows that name their request.
inline std::vector<RequestCase> requestCases(const std::vector<MethodCase>& methods) {
    std::vector<RequestCase> result;
    for (const MethodCase& m : methods) {
        if (m.raw.empty()) continue;
        result.push_back(
            {m.name, [call = m.call](NativeFiscalPrinter& p) { call(p); }, m.raw, m.setup});
    }
    return result;
}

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

// A family's rows through FamilyMethod, and those with a fixed layout through FamilyFixedLayout.
#define VESTRA_FAMILY_METHODS(prefix, rows)          \
    VESTRA_FAMILY_CHECK(prefix, FamilyMethod, rows); \
    VESTRA_FAMILY_CHECK(prefix, FamilyFixedLayout, ::vestra::test::family::fixedLayoutMethods(rows))

// A family's request rows (RequestCase) through FamilyRequest.
#define VESTRA_FAMILY_REQUESTS(prefix, cases) VESTRA_FAMILY_CHECK(prefix, FamilyRequest, cases)

// A family's rows through FamilyAccepted, against the device's own answers.
#define VESTRA_FAMILY_ACCEPTED(prefix, rows) VESTRA_FAMILY_CHECK(prefix, FamilyAccepted, rows)

// A family's refusals (RefusalCase) through FamilyRefusal.
#define VESTRA_FAMILY_REFUSALS(prefix, cases)                                   \
    INSTANTIATE_TEST_SUITE_P(prefix, FamilyRefusal, ::testing::ValuesIn(cases), \
                             ::vestra::test::family::refusalName)

// One check over both protocols and every case; the check's name must be visible unqualified.
#define VESTRA_FAMILY_CHECK(prefix, check, cases)                                           \
    INSTANTIATE_TEST_SUITE_P(                                                               \
        prefix, check,                                                                      \
        ::testing::Combine(::vestra::test::family::kProtocols, ::testing::ValuesIn(cases)), \
        ::vestra::test::family::protocolCaseName)

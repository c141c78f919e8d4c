// The checks shared by the command-family tests; each family instantiates them with its own
// table of cases (see method_case_harness.hpp).
#include "tests/commands/method_case_harness.hpp"

#include "protocol/exceptions.hpp"

namespace vestra::test::family {
namespace {

// Field bytes the device sends along with a refusal; none may reach the response.
constexpr std::size_t kJunkBytes = 200;

TEST_P(FamilyMethod, RequestBytes) {
    if (method().raw.empty()) GTEST_SKIP() << "request checked by the family's own tests";
    bench.device.clearRequests();
    method().call(*bench.printer);
    const auto sent = bench.device.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].raw, method().raw);
}

TEST_P(FamilyMethod, NonZeroResultKeepsTheDefaults) {
    bench.device.overrideAnswer(method().code, sim::Answer{0x37, Bytes(kJunkBytes, 0xAA)});
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, 0x37);
    EXPECT_EQ(r.code, method().code);
    EXPECT_TRUE(r.fieldsAtDefaults);
}

TEST_P(FamilyMethod, DisconnectedFacadeAnswersMinusOne) {
    bench.printer->disconnect();
    bench.device.clearRequests();
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, -1);
    EXPECT_EQ(r.code, method().code);
    EXPECT_TRUE(r.fieldsAtDefaults);
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST_P(FamilyFixedLayout, ShortAnswerIsOutOfRange) {
    bench.device.overrideAnswer(method().code, sim::Answer{0, Bytes(method().fieldBytes - 1, 1)});
    try {
        method().call(*bench.printer);
        ADD_FAILURE() << "no exception";
    } catch (const OutOfRangeException& e) {
        EXPECT_EQ(e.code(), -9);
    }
    bench.device.clearOverrides();
    bench.device.overrideAnswer(method().code, sim::Answer{0, Bytes(method().fieldBytes, 1)});
    EXPECT_EQ(method().call(*bench.printer).error, 0);
}

TEST_P(FamilyRefusal, NothingIsSent) {
    FacadeBench bench(sim::Protocol::V1);
    bench.device.clearRequests();
    std::int32_t error = 0;
    try {
        error = GetParam().call(*bench.printer);
    } catch (const OutOfRangeException& e) {
        error = e.code();
    }
    EXPECT_EQ(error, -9);
    EXPECT_TRUE(bench.device.requests().empty());
}

}  // namespace
}  // namespace vestra::test::family

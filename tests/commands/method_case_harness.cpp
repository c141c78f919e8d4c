// The checks shared by the command-family tests; each family instantiates them with its own
// table of cases (see method_case_harness.hpp).
#include "tests/commands/method_case_harness.hpp"

#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra::test::family {

void expectBothPasswordsMasked(const BaseCommand& command) {
    ByteStream stream(std::size_t{0});
    stream.reset();
    command.serialize(stream, nullptr);
    ASSERT_EQ(command.secretSpans(), (std::vector<SecretSpan>{{1, 4}, {5, 4}}));
    // Guards the range below, which reads up to index 8: one code byte and two four-byte
    // passwords.
    ASSERT_GE(stream.endPosition(), 9u);
    EXPECT_EQ(Bytes(stream.buffer().begin() + 5, stream.buffer().begin() + 9),
              (Bytes{0xD4, 0xC3, 0xB2, 0xA1}));
}

namespace method_case_harness {

TEST_P(FamilyRequest, WireBytes) {
    const auto& [protocol, request] = GetParam();
    FacadeBench bench(protocol, setupOf(request.setup).state);
    // Clears the log first so that the count below covers this call alone.
    bench.device.clearRequests();
    request.call(*bench.printer);
    const auto sent = bench.device.requests();
    // ASSERT, since sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].raw, request.raw);
}

TEST_P(FamilyAccepted, SendsItsRequestAndTakesTheAnswer) {
    bench.device.clearRequests();
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, 0);
    // A service key such as 0xFE05 is answered as 0xFE; other codes come back unchanged.
    EXPECT_EQ(r.code, answeredCode(method().code));
    const auto sent = bench.device.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].raw, method().raw);
    const sim::DeviceState state = bench.device.state();
    // Both checks are optional, and calling an empty std::function would throw.
    if (r.accepted) r.accepted(state);
    if (method().effect) method().effect(state);
}

TEST_P(FamilyMethod, NonZeroResultKeepsTheDefaults) {
    // The refusal also carries field bytes, so this proves that they are not read once the result
    // is non-zero.
    bench.device.overrideAnswer(method().code, deviceSetup().refusal);
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, deviceSetup().refusal.result);
    EXPECT_EQ(r.code, answeredCode(method().code));
    EXPECT_TRUE(r.fieldsAtDefaults);
}

TEST_P(FamilyMethod, DisconnectedFacadeAnswersMinusOne) {
    bench.printer->disconnect();
    bench.device.clearRequests();
    const Outcome r = method().call(*bench.printer);
    EXPECT_EQ(r.error, -1);
    EXPECT_EQ(r.code, answeredCode(method().code));
    EXPECT_TRUE(r.fieldsAtDefaults);
    EXPECT_TRUE(bench.device.requests().empty());
}

TEST_P(FamilyFixedLayout, ShortAnswerFailsAndTheLinkStaysUsable) {
    const std::uint8_t filler = deviceSetup().filler;
    // fieldBytes is at least 1 here because fixedLayoutMethods drops the zero rows; otherwise the
    // unsigned subtraction would wrap.
    bench.device.overrideAnswer(method().code,
                                sim::Answer{0, Bytes(method().fieldBytes - 1, filler)});
    try {
        method().call(*bench.printer);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), method().shortError);
        // For this code the exception's type matters too, as callers may catch OutOfRangeException
        // itself.
        if (method().shortError == vestra::result::kOutOfRange) {
            EXPECT_NE(dynamic_cast<const OutOfRangeException*>(&e), nullptr);
        }
    }
    // Without this the second call would get the short answer again.
    bench.device.clearOverrides();
    if (deviceSetup().deviceAnswers) {
        if (deviceSetup().beforeDeviceAnswer)
            bench.device.updateState(deviceSetup().beforeDeviceAnswer);
    } else {
        bench.device.overrideAnswer(method().code,
                                    sim::Answer{0, Bytes(method().fieldBytes, filler)});
    }
    // Made on the same connection: leftovers of the failed answer would spoil this one.
    EXPECT_EQ(method().call(*bench.printer).error, 0);
}

TEST_P(FamilyRefusal, NothingIsSent) {
    // One protocol is enough, as no request may get as far as framing.
    FacadeBench bench(sim::Protocol::V1);
    bench.device.clearRequests();
    // Starts at 0, so a call that is not refused cannot pass as -9.
    std::int32_t error = 0;
    try {
        error = GetParam().call(*bench.printer);
    } catch (const OutOfRangeException& e) {
        error = e.code();
    }
    EXPECT_EQ(error, -9);
    EXPECT_TRUE(bench.device.requests().empty());
}

}  // namespace method_case_harness
}  // namespace vestra::test::family

// Online payment and token commands end to end against the simulator over TCP in V1 and V2:
// the request bytes (never a password), the answers' texts and amounts, refusals, short
// answers; and the secrets of the marking and token commands masked in the transport trace.
#include "commands/online_payment_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/exceptions.hpp"
#include "protocol/protocol_v1.hpp"
#include "tests/commands/method_case_harness.hpp"
#include "tests/commands/native_fiscal_printer_bench.hpp"
#include "tests/protocol/scripted_io.hpp"
#include "tests/protocol/v1_wire.hpp"

namespace vestra {
namespace online_payment_commands_test {

using namespace test::family;

const Money5 kSum12345{0x39, 0x30, 0x00, 0x00, 0x00};

const std::vector<MethodCase> kMethods{
    {"OnlinePayment",
     0xFF50,
     0,
     [](NativeFiscalPrinter& p) {
         return outcome(p.onlinePayment(1, 1, 2, kSum12345, "AB12"), true);
     },
     {0xFF, 0x50, 0x01, 0x01, 0x02, 0x39, 0x30, 0x00, 0x00, 0x00, 0x41, 0x42, 0x31, 0x32, 0x00}},
    {"OnlinePaymentEmptyId",
     0xFF50,
     0,
     [](NativeFiscalPrinter& p) { return outcome(p.onlinePayment(1, 1, 2, kSum12345, ""), true); },
     {0xFF, 0x50, 0x01, 0x01, 0x02, 0x39, 0x30, 0x00, 0x00, 0x00, 0x00}},
    // Above 2^32 the fifth byte counts: 0x0102030405 goes out least significant byte first.
    {"OnlinePaymentFiveByteSum",
     0xFF50,
     0,
     [](NativeFiscalPrinter& p) {
         return outcome(p.onlinePayment(3, 4, 5, {0x05, 0x04, 0x03, 0x02, 0x01}, "\xD0\xAF"), true);
     },
     {0xFF, 0x50, 0x03, 0x04, 0x05, 0x05, 0x04, 0x03, 0x02, 0x01, 0xDF, 0x00}},
    {"OnlinePaymentState",
     0xFF51,
     8,
     [](NativeFiscalPrinter& p) {
         const auto r = p.onlinePaymentState();
         return outcome(r, r.agent == 0 && r.transaction_type == 0 && r.summ == 0 && r.state == 0 &&
                               r.id.empty());
     },
     {0xFF, 0x51}},
    {"OnlinePaymentProperties",
     0xFF52,
     0,
     [](NativeFiscalPrinter& p) {
         const auto r = p.onlinePaymentProperties(7);
         return outcome(r, r.value.empty());
     },
     {0xFF, 0x52, 0x07}},
    // Fewer than 10 bytes throw -11, not -9: its own test below.
    {"KivoGenerateToken",
     0xFF53,
     0,
     [](NativeFiscalPrinter& p) {
         const auto r = p.kivoGenerateToken();
         return outcome(r, r.token.empty());
     },
     {0xFF, 0x53}},
};

VESTRA_FAMILY_REQUESTS(OnlinePayment, requestCases(kMethods));
VESTRA_FAMILY_METHODS(OnlinePayment, kMethods);

const std::vector<RefusalCase> kRefusals{
    {"IdWithoutCp1251Form",
     [](NativeFiscalPrinter& p) {
         return p.onlinePayment(1, 1, 2, kSum12345, "A\xE4\xB8\xAD").error;
     }},
    {"IdInvalidUtf8",
     [](NativeFiscalPrinter& p) { return p.onlinePayment(1, 1, 2, kSum12345, "A\xC3").error; }},
    // The device would end the id at the zero byte.
    {"IdWithZeroByte",
     [](NativeFiscalPrinter& p) {
         return p.onlinePayment(1, 1, 2, kSum12345, std::string("AB\0CD", 5)).error;
     }},
};

VESTRA_FAMILY_REFUSALS(OnlinePayment, kRefusals);

using OnlinePaymentAnswer = OnDevice<>;

TEST_P(OnlinePaymentAnswer, PaymentState) {
    answer(0xFF51, {0x01, 0x02, 0x39, 0x30, 0x00, 0x00, 0x00, 0x03, 0x41, 0x42, 0x00});
    auto r = printer.onlinePaymentState();
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.code, 0xFF51);
    EXPECT_EQ(r.agent, 1);
    EXPECT_EQ(r.transaction_type, 2);
    EXPECT_EQ(r.summ, 12345u);
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(r.id, "AB");

    answer(0xFF51, {0x01, 0x02, 0x05, 0x04, 0x03, 0x02, 0x01, 0x03});
    r = printer.onlinePaymentState();
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.summ, 0x0102030405u);
    EXPECT_EQ(r.id, "");
}

TEST_P(OnlinePaymentAnswer, Property) {
    answer(0xFF52, concat(Bytes{'O', 'N', 'L', 'I', 'N', 'E', 0x00}, {'X', 'Y'}));
    const auto r = printer.onlinePaymentProperties(1);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.value, "ONLINE");
    answer(0xFF52, {});
    const auto empty = printer.onlinePaymentProperties(1);
    ASSERT_EQ(empty.error, 0);
    EXPECT_EQ(empty.value, "");
}

// The token is a fixed 10-byte field: it stops at a zero byte inside it, and fewer than 10
// bytes fail with -11.
TEST_P(OnlinePaymentAnswer, Token) {
    answer(0xFF53, Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    EXPECT_EQ(printer.kivoGenerateToken().token, "0123456789");
    answer(0xFF53, Bytes{'A', 'B', 'C', 'D', 'E', 'F', 0, 'H', 'I', 'J', 'K'});
    EXPECT_EQ(printer.kivoGenerateToken().token, "ABCDEF");
    answer(0xFF53, Bytes(9, 'A'));
    try {
        printer.kivoGenerateToken();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.code(), -11);
    }
    answer(0xFF53, Bytes(10, 'A'));
    EXPECT_EQ(printer.kivoGenerateToken().token, std::string(10, 'A'));
}

INSTANTIATE_TEST_SUITE_P(Tcp, OnlinePaymentAnswer, kProtocols, protocolName);

using OnlinePaymentSession = OnDevice<>;

TEST_P(OnlinePaymentSession, PaymentStartedThenQueried) {
    EXPECT_EQ(printer.onlinePaymentState().error, 0x08);
    bench.device.updateState([](sim::DeviceState& s) { s.payment.properties[4] = "RRN 0042"; });
    ASSERT_EQ(printer.onlinePayment(9, 2, 1, {0x05, 0x04, 0x03, 0x02, 0x01}, "Z-7").error, 0);
    const auto state = printer.onlinePaymentState();
    ASSERT_EQ(state.error, 0);
    EXPECT_EQ(state.agent, 9);
    EXPECT_EQ(state.transaction_type, 2);
    EXPECT_EQ(state.summ, 0x0102030405u);
    EXPECT_EQ(state.state, 1);
    EXPECT_EQ(state.id, "Z-7");
    EXPECT_EQ(printer.onlinePaymentProperties(4).value, "RRN 0042");
    EXPECT_EQ(printer.onlinePaymentProperties(5).error, 0x08);
    EXPECT_EQ(bench.device.state().payment.inputType, 1);
}

TEST_P(OnlinePaymentSession, TokensInTurn) {
    EXPECT_EQ(printer.kivoGenerateToken().token, "TK00000001");
    EXPECT_EQ(printer.kivoGenerateToken().token, "TK00000002");
    bench.device.updateState([](sim::DeviceState& s) { s.payment.tokens = {"short"}; });
    EXPECT_EQ(printer.kivoGenerateToken().token, "short");
}

// None of the four requests carries the operator password, whatever it is.
TEST_P(OnlinePaymentSession, NoPasswordWhateverItIs) {
    printer.setPassword(0x0A0B0C0D);
    bench.device.clearRequests();
    printer.onlinePayment(1, 1, 2, kSum12345, "AB12");
    printer.onlinePaymentState();
    printer.onlinePaymentProperties(1);
    printer.kivoGenerateToken();
    const auto sent = bench.device.requests();
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& r : sent) {
        const Bytes password{0x0D, 0x0C, 0x0B, 0x0A};
        EXPECT_EQ(std::search(r.raw.begin(), r.raw.end(), password.begin(), password.end()),
                  r.raw.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Tcp, OnlinePaymentSession, kProtocols, protocolName);

// ---- Secrets in the transport trace ------------------------------------------------------------

// A facade over a scripted V1 device whose trace the test reads.
struct TracedFacade {
    std::shared_ptr<vestra_test::ScriptedDevice> device =
        std::make_shared<vestra_test::ScriptedDevice>();
    std::unique_ptr<NativeFiscalPrinter> printer;

    explicit TracedFacade(std::function<Bytes(const Bytes&)> answer) {
        vestra_test::actAsV1Device(*device, std::move(answer));
        auto protocol =
            std::make_unique<ProtocolV1>(std::make_unique<vestra_test::ScriptedIo>(device));
        protocol->setTimeout(300);
        printer = std::make_unique<NativeFiscalPrinter>(std::move(protocol), true);
    }
};

TEST(MarkingSecrets, AuthorisationDataIsMaskedOnTheWayOut) {
    TracedFacade link(vestra_test::echoOk);
    AuthorizeToFnCommand::AuthData auth{};
    for (std::size_t i = 0; i < auth.size(); ++i) auth[i] = static_cast<std::uint8_t>(0xC0 + i);
    ASSERT_EQ(link.printer->authorizeToFn(auth).error, 0);
    const std::string trace = link.device->trace.str();
    std::string masked = "-> 02 16 FF 66";
    for (int i = 0; i < 4 + 16 + 1; ++i) masked += " **";  // password, data, check byte
    EXPECT_NE(trace.find(masked + "\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("C0 C1"), std::string::npos) << trace;
}

TEST(MarkingSecrets, TokenIsMaskedOnTheWayIn) {
    TracedFacade link([](const Bytes& c) {
        return concat(
            vestra_test::echoOk(c),
            c[1] == 0x53 ? Bytes{'S', 'E', 'C', 'R', 'E', 'T', 'T', 'O', 'K', 'N'} : Bytes{});
    });
    const auto token = link.printer->kivoGenerateToken();
    ASSERT_EQ(token.error, 0);
    EXPECT_EQ(token.token, "SECRETTOKN");
    const std::string trace = link.device->trace.str();
    EXPECT_EQ(trace.find("53 45 43 52"), std::string::npos) << trace;  // "SECR"
    // The echoed code and the result stay readable; each token byte and the check byte is "**".
    std::string masked = "<- 06 02 0D FF 53 00";
    for (int i = 0; i < 10 + 1; ++i) masked += " **";
    EXPECT_NE(trace.find(masked + "\n"), std::string::npos) << trace;
    // The answers of other commands stay readable.
    ASSERT_EQ(link.printer->reboot().error, 0);
    EXPECT_NE(link.device->trace.str().find("<- 06 02 02 FE 00 FC"), std::string::npos)
        << link.device->trace.str();
}

// Payment data: the sum and the transaction id going out, the state and the properties coming
// back; the agent, type and input bytes stay readable.
TEST(PaymentSecrets, PaymentDataIsMaskedBothWays) {
    TracedFacade link([](const Bytes& c) {
        Bytes answer = vestra_test::echoOk(c);
        if (c[1] == 0x51)
            answer = concat(answer, Bytes{1, 1, 0x39, 0x30, 0, 0, 0, 2, 'P', 'A', 'Y'});
        if (c[1] == 0x52) answer = concat(answer, Bytes{'R', 'R', 'N', '7'});
        return answer;
    });
    ASSERT_EQ(link.printer->onlinePayment(7, 1, 2, toMoney5(12345, "sum"), "PAY").error, 0);
    std::string trace = link.device->trace.str();
    std::string masked = "-> 02 0E FF 50 07 01 02";
    for (int i = 0; i < 5 + 3 + 1 + 1; ++i) masked += " **";  // sum, id, its zero, check byte
    EXPECT_NE(trace.find(masked + "\n"), std::string::npos) << trace;

    const auto state = link.printer->onlinePaymentState();
    ASSERT_EQ(state.error, 0);
    EXPECT_EQ(state.id, "PAY");
    EXPECT_EQ(state.summ, 12345u);
    const auto property = link.printer->onlinePaymentProperties(3);
    ASSERT_EQ(property.error, 0);
    EXPECT_EQ(property.value, "RRN7");
    trace = link.device->trace.str();
    EXPECT_EQ(trace.find("50 41 59"), std::string::npos) << trace;  // "PAY"
    EXPECT_EQ(trace.find("39 30"), std::string::npos) << trace;     // the sum
    EXPECT_EQ(trace.find("52 52 4E"), std::string::npos) << trace;  // "RRN"
}

}  // namespace online_payment_commands_test
}  // namespace vestra

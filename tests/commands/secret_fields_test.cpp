// Passwords masked in the transport trace by what they are, whichever call carries them: the
// value of table 2's password field written or read, the two passwords of F7's answer and the
// tax inspector's password of 69's answer, through the typed commands and as raw commands; the
// fields beside them stay readable.
#include "commands/secret_fields.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/native_fiscal_printer.hpp"
#include "protocol/protocol_v1.hpp"
#include "tests/protocol/scripted_io.hpp"
#include "tests/protocol/v1_wire.hpp"

namespace vestra {
namespace secret_fields_test {

using Bytes = std::vector<std::uint8_t>;
using Offsets = std::set<std::size_t>;

// Answer fields of a simulated device: every byte its own value, the passwords A1.. and B1..
Bytes wideModelFields() {
    Bytes fields;
    for (std::uint8_t i = 0; i < 15; ++i) fields.push_back(0x10 + i);
    fields.insert(fields.end(), {0xA1, 0xA2, 0xA3, 0xA4, 0xB1, 0xB2, 0xB3, 0xB4});
    for (std::uint8_t i = 0; i < 13; ++i) fields.push_back(0x40 + i);
    return fields;
}

Bytes answerTo(const Bytes& request) {
    Bytes answer = vestra_test::echoOk(request);
    Bytes fields;
    switch (request[0]) {
        case 0xF7:
            fields = wideModelFields();
            break;
        case 0x69:
            fields = {0xC1, 0xC2, 0xC3, 0xC4, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56,
                      0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x01, 0x02};
            break;
        case 0x1F:
            fields = {0xD1, 0xD2, 0xD3, 0xD4};
            break;
        default:
            break;
    }
    answer.insert(answer.end(), fields.begin(), fields.end());
    return answer;
}

// The command bytes of the last traced line of a direction ("-> " or "<- "), each as its trace
// text, with the framing around them (ACK, STX, LEN; LRC) taken off; `lrc` receives the LRC's.
std::vector<std::string> payloadOf(const std::string& trace, const std::string& direction,
                                   std::string& lrc) {
    std::string last;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(direction) && line.size() > 6) last = line.substr(3);
    }
    std::vector<std::string> tokens;
    std::istringstream words(last);
    for (std::string word; words >> word;) tokens.push_back(word);
    const std::size_t head = direction == "<- " ? 3 : 2;
    if (tokens.size() < head + 1) return {};
    lrc = tokens.back();
    return {tokens.begin() + static_cast<std::ptrdiff_t>(head), tokens.end() - 1};
}

void expectMasked(const std::string& trace, const std::string& direction, const Offsets& secret) {
    std::string lrc;
    const auto payload = payloadOf(trace, direction, lrc);
    ASSERT_FALSE(payload.empty()) << trace;
    for (std::size_t i = 0; i < payload.size(); ++i) {
        EXPECT_EQ(payload[i] == "**", secret.count(i) == 1) << direction << "byte " << i << '\n'
                                                            << trace;
    }
    EXPECT_EQ(lrc == "**", !secret.empty()) << direction << "LRC\n" << trace;
}

Offsets range(std::size_t first, std::size_t count) {
    Offsets offsets;
    for (std::size_t i = 0; i < count; ++i) offsets.insert(first + i);
    return offsets;
}

Offsets operator+(Offsets a, const Offsets& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    std::function<std::int32_t(NativeFiscalPrinter&)> call;
    Offsets request;  // offsets from the first code byte
    Offsets answer;
};

const Offsets kOperatorPassword = range(1, 4);
// After F7, the result byte and 15 bytes of fields: the two passwords.
const Offsets kWidePasswords = range(17, 8);
const Offsets kFirstField = range(2, 4);
const Bytes kRawRead21Password{0x1F, 0x1E, 0, 0, 0, 2, 1, 0, 1};
const Bytes kRawRead21Name{0x1F, 0x1E, 0, 0, 0, 2, 1, 0, 2};

const Case kCases[] = {
    {"wide model",
     [](NativeFiscalPrinter& p) { return p.getDeviceModelWide().error; },
     {},
     kWidePasswords},
    {"fiscalization parameters",
     [](NativeFiscalPrinter& p) { return p.readFiscalizationParametrs(1).error; },
     kOperatorPassword, kFirstField},
    {"read password field",
     [](NativeFiscalPrinter& p) { return p.readTable(2, 1, 1, true, 4).error; }, kOperatorPassword,
     kFirstField},
    {"read name field",
     [](NativeFiscalPrinter& p) { return p.readTable(2, 1, 2, false, 4).error; },
     kOperatorPassword,
     {}},
    {"read another table's first field",
     [](NativeFiscalPrinter& p) { return p.readTable(3, 1, 1, true, 4).error; },
     kOperatorPassword,
     {}},
    {"write password field",
     [](NativeFiscalPrinter& p) { return p.writeTable(2, 1, 1, 0xE1E2E3E4u, 4).error; },
     kOperatorPassword + range(9, 4),
     {}},
    {"write name field",
     [](NativeFiscalPrinter& p) { return p.writeTable(2, 1, 2, std::string("ab"), 4).error; },
     kOperatorPassword,
     {}},
    {"raw wide model",
     [](NativeFiscalPrinter& p) {
         return p.protocolRider({0xF7, 0x01}).error;
     },
     range(1, 1), kWidePasswords},
    {"raw fiscalization parameters",
     [](NativeFiscalPrinter& p) {
         return p.protocolRider({0x69, 0x1E, 0, 0, 0, 1}).error;
     },
     kOperatorPassword, kFirstField},
    {"raw read password field",
     [](NativeFiscalPrinter& p) { return p.protocolRider(kRawRead21Password).error; },
     kOperatorPassword, kFirstField},
    {"raw read name field",
     [](NativeFiscalPrinter& p) { return p.protocolRider(kRawRead21Name).error; },
     kOperatorPassword,
     {}},
    {"raw write password field",
     [](NativeFiscalPrinter& p) {
         return p.protocolRider({0x1E, 0x1E, 0, 0, 0, 2, 1, 0, 1, 0xE1, 0xE2, 0xE3, 0xE4}).error;
     },
     kOperatorPassword + range(9, 4),
     {}},
    {"raw service centre password",
     [](NativeFiscalPrinter& p) {
         return p.protocolRider({0xF3, 0x1E, 0, 0, 0, 0xE1, 0xE2, 0xE3, 0xE4}).error;
     },
     kOperatorPassword + range(5, 4),
     {}},
};

TEST(SecretFields, PasswordsAreMaskedWhereverTheyTravel) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<vestra_test::ScriptedDevice>();
        vestra_test::actAsV1Device(*device, answerTo);
        auto protocol =
            std::make_unique<ProtocolV1>(std::make_unique<vestra_test::ScriptedIo>(device));
        protocol->setTimeout(300);
        NativeFiscalPrinter printer(std::move(protocol), true);
        printer.setPassword(30);
        device->trace.str("");
        ASSERT_EQ(c.call(printer), 0);
        const std::string trace = device->trace.str();
        expectMasked(trace, "-> ", c.request);
        expectMasked(trace, "<- ", c.answer);
    }
}

}  // namespace secret_fields_test
}  // namespace vestra

// Online payment and token commands of the simulated device; none carries a password.
#include <algorithm>
#include <cstddef>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

constexpr std::uint8_t kNoData = 0x08;
constexpr std::size_t kTokenWidth = 10;

Answer fail(std::uint8_t code) { return Answer{code, {}}; }

// FF 50: agent, transaction type, input type, 5-byte sum, the id and its zero byte.
Answer startPayment(const CommandRequest& r, DeviceState& s) {
    const auto idBytes = r.data.subspan(8);
    const auto end = std::find(idBytes.begin(), idBytes.end(), 0);
    // The first zero must be the last byte: a missing one and bytes after it are both refused,
    // while a lone zero gives an empty id. Nothing is stored before this check, so a refused start
    // keeps the previous payment.
    if (end == idBytes.end() || end + 1 != idBytes.end()) return fail(result::badParameters);
    OnlinePaymentState& p = s.payment;
    p.agent = r.data[0];
    p.transactionType = r.data[1];
    p.inputType = r.data[2];
    p.sum = 0;
    // The sum arrives lowest byte first and is read from the top down: E8 03 00 00 00 gives 1000.
    for (std::size_t i = 5; i-- > 0;) p.sum = (p.sum << 8) | r.data[3 + i];
    p.id.assign(idBytes.begin(), end);
    p.state = 1;
    p.started = true;
    return AnswerWriter().ok();
}

Answer paymentState(const CommandRequest&, DeviceState& s) {
    const OnlinePaymentState& p = s.payment;
    if (!p.started) return fail(kNoData);
    return AnswerWriter()
        .u8(p.agent)
        .u8(p.transactionType)
        .le(p.sum, 5)
        .u8(p.state)
        .text(p.id)
        .u8(0)
        .ok();
}

Answer paymentProperty(const CommandRequest& r, DeviceState& s) {
    const OnlinePaymentState& p = s.payment;
    const auto it = p.properties.find(r.data[0]);
    // Starting a payment does not touch `properties`, so values set beforehand are held back until
    // `started` and then carry over to later payments.
    if (!p.started || it == p.properties.end()) return fail(kNoData);
    return AnswerWriter().text(it->second).u8(0).ok();
}

Answer generateToken(const CommandRequest&, DeviceState& s) {
    OnlinePaymentState& p = s.payment;
    if (p.tokens.empty()) return fail(result::notSupported);
    // Padding works on a copy and leaves the list alone. The remainder makes the tokens go round:
    // with two, the third call gives the first again.
    std::string token = p.tokens[p.nextToken % p.tokens.size()];
    ++p.nextToken;
    token.resize(kTokenWidth, '\0');
    return AnswerWriter().text(token).ok();
}

}  // namespace

void registerOnlinePaymentCommands(CommandTable& t) {
    // Nine is the eight fixed bytes plus at least the id's zero; `subspan(8)` in the handler
    // relies on it.
    t.add(0xFF50, {false, 9, startPayment});
    t.add(0xFF51, {false, 0, paymentState});
    t.add(0xFF52, {false, 1, paymentProperty});
    t.add(0xFF53, {false, 0, generateToken});
}

}  // namespace sim

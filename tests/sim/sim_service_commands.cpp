// Service commands of the simulated device.
#include <string>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

// A refusal carries its code and no data, without the operator number that several successful
// answers here begin with.
Answer fail(std::uint8_t code) { return Answer{code, {}}; }

// Bytes 0x34 0x12 read as 0x1234. Nothing here checks bounds, so `at + n` must lie within the
// data, and `n` must not exceed 8.
std::uint64_t le(std::span<const std::uint8_t> data, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    // Widening comes before the shift: a plain byte would be promoted to int, which cannot be
    // shifted by 32 or more.
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
    return v;
}

// The link's plain transfer exists only in protocol V1; the V1 session switches its framing
// when it sees the state change.
CommandHandler plainTransfer(bool on) {
    return [on](const CommandRequest& r, DeviceState& s) {
        if (r.protocol != Protocol::V1) return Answer{result::notSupported, {}};
        s.plainTransfer = on;
        return Answer{};
    };
}

// The member pointer is bound at registration, so one factory serves the flags for both
// directions. Repeating a request leaves the same state.
CommandHandler setFlag(bool DeviceState::*flag, bool on) {
    return [flag, on](const CommandRequest&, DeviceState& s) {
        s.*flag = on;
        return Answer{};
    };
}

Answer reboot(const CommandRequest&, DeviceState& s) {
    ++s.rebootCount;
    return Answer{};
}

// Every record from the first line asked for, each a marker and a zero-filled text.
Answer printBuffer(const CommandRequest& r, DeviceState& s) {
    const std::uint64_t first = le(r.data, 0, 4);
    // The line length includes the marker byte, so a length of 48 leaves 47 for text. Zero is
    // singled out because subtracting one would wrap to a huge width.
    const std::size_t width = s.printBufferLineLength == 0 ? 0 : s.printBufferLineLength - 1u;
    AnswerWriter w;
    w.u8(s.printBufferLineLength);
    // Records count from 0. A start at or past the end is no error: the answer then holds the line
    // length alone.
    for (std::size_t i = first; i < s.printBuffer.size(); ++i) {
        // Cutting and then padding gives every record the same size: with width 4, "abcdef"
        // becomes "abcd" and "ab" gains two zero bytes.
        std::string text = s.printBuffer[i].second.substr(0, width);
        text.resize(width, '\0');
        w.u8(s.printBuffer[i].first).text(text);
    }
    return w.ok();
}

Answer customGlyph(const CommandRequest& r, DeviceState& s) {
    s.customGlyphs[r.data[0]].assign(r.data.begin() + 1, r.data.end());
    return Answer{};
}

Answer factorySerial(const CommandRequest& r, DeviceState& s) {
    if (r.data.size() != 16) return fail(result::badLength);
    s.factorySerial.assign(r.data.begin(), r.data.end());
    return Answer{};
}

// Starts a dump and rewinds it; the answer is the number of blocks dumpNextData can then fetch. An
// unknown device is refused before any change, so a dump already running keeps its place.
Answer dumpRequest(const CommandRequest& r, DeviceState& s) {
    auto it = s.dumpBlocks.find(r.data[0]);
    if (it == s.dumpBlocks.end()) return fail(result::badParameters);
    s.dumpDevice = r.data[0];
    s.dumpNextBlock = 0;
    return AnswerWriter().le(it->second.size(), 2).ok();
}

Answer dumpNextData(const CommandRequest&, DeviceState& s) {
    if (!s.dumpDevice) return fail(result::badParameters);
    const auto& blocks = s.dumpBlocks[*s.dumpDevice];
    // With three blocks, numbers 0 to 2 are served and the fourth request is refused. The dump
    // still counts as running until interruptDataStream clears it.
    if (s.dumpNextBlock >= blocks.size()) return fail(result::badParameters);
    const std::uint16_t n = s.dumpNextBlock++;
    return AnswerWriter().u8(*s.dumpDevice).le(n, 2).bytes(blocks[n]).ok();
}

Answer interruptDataStream(const CommandRequest&, DeviceState& s) {
    s.dumpDevice.reset();
    return Answer{};
}

Answer setExchangeOptions(const CommandRequest& r, DeviceState& s) {
    s.exchangeOptions[r.data[0]] = {r.data[1], r.data[2]};
    return Answer{};
}

Answer getExchangeOptions(const CommandRequest& r, DeviceState& s) {
    auto it = s.exchangeOptions.find(r.data[0]);
    if (it == s.exchangeOptions.end()) return fail(result::badParameters);
    return AnswerWriter().u8(r.operatorNumber).u8(it->second.first).u8(it->second.second).ok();
}

Answer cashRegister(const CommandRequest& r, DeviceState& s) {
    // A second data byte widens the register number: 0x05 alone is 5, while 0x05 0x01 is 261.
    const std::uint16_t number =
        static_cast<std::uint16_t>(le(r.data, 0, r.data.size() > 1 ? 2 : 1));
    // An unknown register answers zero instead of a refusal, and find keeps the lookup from
    // creating an entry.
    const auto it = s.cashRegisters.find(number);
    return AnswerWriter()
        .u8(r.operatorNumber)
        .le(it == s.cashRegisters.end() ? 0 : it->second, 6)
        .ok();
}

Answer operationRegister(const CommandRequest& r, DeviceState& s) {
    const auto it = s.operationRegisters.find(r.data[0]);
    return AnswerWriter()
        .u8(r.operatorNumber)
        .le(it == s.operationRegisters.end() ? 0 : it->second, 2)
        .ok();
}

Answer techReset(const CommandRequest&, DeviceState& s) {
    ++s.techResetCount;
    return Answer{};
}

}  // namespace

// Handlers index their data unchecked, so each length here covers the bytes they read.
// serviceKey(0x02) and plain 0x02 are different commands.
void registerServiceCommands(CommandTable& t) {
    t.add(serviceKey(0x02), {false, 4, printBuffer});
    t.add(serviceKey(0x03), {false, 5, customGlyph});
    t.add(serviceKey(0x05), {false, 4, plainTransfer(true)});
    t.add(serviceKey(0x06), {false, 4, plainTransfer(false)});
    t.add(serviceKey(0x07), {false, 4, setFlag(&DeviceState::blockingMode, true)});
    t.add(serviceKey(0x08), {false, 4, setFlag(&DeviceState::blockingMode, false)});
    t.add(serviceKey(0xED), {false, 4, setFlag(&DeviceState::dfuMode, true)});
    t.add(serviceKey(0xF3), {false, 4, reboot});
    t.add(serviceKey(0xF5), {false, 16, factorySerial});
    t.add(0x01, {true, 1, dumpRequest});
    t.add(0x02, {true, 0, dumpNextData});
    t.add(0x03, {true, 0, interruptDataStream});
    t.add(0x14, {true, 3, setExchangeOptions});
    t.add(0x15, {true, 1, getExchangeOptions});
    t.add(0x1A, {true, 1, cashRegister});
    t.add(0x1B, {true, 1, operationRegister});
    t.add(0x16, {false, 0, techReset});
}

}  // namespace sim

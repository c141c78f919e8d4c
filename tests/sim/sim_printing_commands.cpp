// Printing commands of the simulated device. Each leaves one text in the printer's events.
#include <string>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

Answer operatorAnswer(const CommandRequest& r) { return AnswerWriter().u8(r.operatorNumber).ok(); }

// A text field from `from` on: up to its first zero byte.
std::string fieldText(std::span<const std::uint8_t> data, std::size_t from, std::size_t width) {
    std::string text;
    for (std::size_t i = from; i < data.size() && i < from + width && data[i] != 0; ++i) {
        text += static_cast<char>(data[i]);
    }
    return text;
}

std::string number(std::uint64_t v) { return std::to_string(v); }

Answer beep(const CommandRequest& r, DeviceState& s) {
    ++s.beepCount;
    return operatorAnswer(r);
}

// A command without arguments that only shows in the events.
CommandHandler bare(const char* event) {
    return [event](const CommandRequest& r, DeviceState& s) {
        s.printerEvents.emplace_back(event);
        return operatorAnswer(r);
    };
}

// A command whose data bytes are its arguments, shown after `event`.
CommandHandler withBytes(const char* event) {
    return [event](const CommandRequest& r, DeviceState& s) {
        std::string text = event;
        for (std::uint8_t b : r.data) text += " " + number(b);
        s.printerEvents.push_back(text);
        return operatorAnswer(r);
    };
}

// Print flags, `leading` further bytes, then the text.
CommandHandler line(const char* event, std::size_t leading) {
    return [event, leading](const CommandRequest& r, DeviceState& s) {
        std::string text = event;
        for (std::size_t i = 0; i <= leading; ++i) text += " " + number(r.data[i]);
        text += " " + fieldText(r.data, leading + 1, r.data.size());
        s.printerEvents.push_back(text);
        return operatorAnswer(r);
    };
}

CommandHandler testRun(bool running) {
    return [running, report = running ? withBytes("test") : bare("interrupt test")](
               const CommandRequest& r, DeviceState& s) {
        s.testRunning = running;
        return report(r, s);
    };
}

Answer documentHeader(const CommandRequest& r, DeviceState& s) {
    const std::uint16_t requested = static_cast<std::uint16_t>(r.data[30] | r.data[31] << 8);
    // Number 0 asks the device to count on from its last document.
    s.lastDocumentNumber = requested != 0 ? requested : s.lastDocumentNumber + 1;
    s.printerEvents.push_back("header " + fieldText(r.data, 0, 30) + " " +
                              number(s.lastDocumentNumber));
    return AnswerWriter().u8(r.operatorNumber).le(s.lastDocumentNumber, 2).ok();
}

// Continuing after the paper came back ends the "after active paper absence" submode.
Answer continuePrint(const CommandRequest& r, DeviceState& s) {
    constexpr std::uint8_t kAfterPaperOut = 3;
    if (s.submode == kAfterPaperOut) s.submode = 0;
    s.printerEvents.emplace_back("continue");
    return operatorAnswer(r);
}

}  // namespace

void registerPrintingCommands(CommandTable& t) {
    t.add(0x13, {true, 0, beep});
    t.add(0x12, {true, 21, line("bold", 0)});
    t.add(0x17, {true, 41, line("line", 0)});
    t.add(0x2F, {true, 42, line("font", 1)});
    t.add(0x18, {true, 32, documentHeader});
    t.add(0x19, {true, 1, testRun(true)});
    t.add(0x25, {true, 1, withBytes("cut")});
    t.add(0x28, {true, 1, withBytes("drawer")});
    t.add(0x29, {true, 2, withBytes("feed")});
    t.add(0x53, {true, 1, withBytes("finish")});
    t.add(0x2B, {true, 0, testRun(false)});
    t.add(0x52, {true, 0, bare("cliche")});
    t.add(0x54, {true, 0, bare("trailer")});
    t.add(0x8C, {true, 0, bare("repeat")});
    t.add(0xB0, {true, 0, continuePrint});
    t.add(0xE2, {true, 0, bare("begin document")});
    t.add(0xE3, {true, 0, bare("end document")});
}

}  // namespace sim

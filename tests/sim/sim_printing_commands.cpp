// Printing commands of the simulated device.
#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

Answer beep(const CommandRequest& r, DeviceState& s) {
    ++s.beepCount;
    return AnswerWriter().u8(r.operatorNumber).ok();
}

}  // namespace

void registerPrintingCommands(CommandTable& t) { t.add(0x13, {true, 0, beep}); }

}  // namespace sim
